#pragma once

namespace gasecu {

// Registers the offline utility pages: CreaDisco, ArchMappe, AggModel,
// VidInfor and SchemiEl.
void RegistroPagineOffline();

} // namespace gasecu
