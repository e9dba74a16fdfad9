#pragma once
// What a page does once the home menu has opened it and it shows: the control
// that takes the keys is the page's own choice.
namespace gasecu {

class PortaAperturaDalMenu {
public:
    virtual ~PortaAperturaDalMenu() = default;
    virtual void apertaDalMenu() = 0;
};

} // namespace gasecu
