/*
 * Turns a port setting into a device path from its characters alone, without looking whether the
 * device exists.
 */
#include "platform/serial_port.h"

#include <cctype>

namespace gasecu {

std::string serialDevicePath(const std::string& porta)
{
    if (!porta.empty() && porta[0] == '/')
        return porta;
    if (porta.size() < 4 || std::toupper(static_cast<unsigned char>(porta[0])) != 'C'
        || std::toupper(static_cast<unsigned char>(porta[1])) != 'O'
        || std::toupper(static_cast<unsigned char>(porta[2])) != 'M')
        return {};
    int n = 0;
    for (std::size_t i = 3; i < porta.size(); ++i) {
        // The cap is tested before each digit is added, so n never passes 99999 and cannot
        // overflow.
        if (!std::isdigit(static_cast<unsigned char>(porta[i])) || n > 9999)
            return {};
        n = n * 10 + (porta[i] - '0');
    }
    if (n < 1)
        return {};
    return "/dev/ttyS" + std::to_string(n - 1);
}

} // namespace gasecu
