#pragma once
// A procedure's table of transitions: each step and the one its
// acknowledgement (or its end) leads to. The next step is read from the
// table, never from the step's number; a step no row leads on from stays.

namespace gasecu {

template <class Passo>
struct Transizione {
    Passo da, a;
};

template <class Passo, int N>
constexpr Passo PassoDopo(const Transizione<Passo> (&tabella)[N], Passo p)
{
    for (const Transizione<Passo>& t : tabella)
        if (t.da == p)
            return t.a;
    return p;
}

// The step a row leads from to p (a re-armed wait goes back along its row).
template <class Passo, int N>
constexpr Passo PassoPrima(const Transizione<Passo> (&tabella)[N], Passo p)
{
    for (const Transizione<Passo>& t : tabella)
        if (t.a == p)
            return t.da;
    return p;
}

} // namespace gasecu
