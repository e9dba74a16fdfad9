/*
 * Hands over to each offline page's own registration function; a further offline page needs its
 * call added here to be registered with these.
 */
#include "pages/offline/registration.h"

#include "pages/offline/data_update_page.h"
#include "pages/offline/disk_copy_page.h"
#include "pages/offline/map_archive_page.h"
#include "pages/offline/version_page.h"
#include "pages/offline/wiring_page.h"

namespace gasecu {

void RegistroPagineOffline()
{
    RegistroPaginaCreaDisco();
    RegistroPaginaArchMappe();
    RegistroPaginaAggModel();
    RegistroPaginaVidInfor();
    RegistroPaginaSchemiEl();
}

} // namespace gasecu
