/*
 * Keeps the command and the injector lock in two file-level variables; a click takes the command
 * from Nessuno to Chiesto, the sending block to Inviato, and a reset back to Nessuno.
 */
#include "params/changeover_switch.h"

namespace gasecu {

namespace {
ComandoCommutazione comando = ComandoCommutazione::Nessuno;
bool trattenuti = false;
} // namespace

ComandoCommutazione StatoComandoCommutazione() { return comando; }

void ChiedoCommutazione()
{
    if (comando != ComandoCommutazione::Inviato)
        comando = ComandoCommutazione::Chiesto;
}

bool PrendoCommutazioneChiesta()
{
    if (comando != ComandoCommutazione::Chiesto)
        return false;
    // Marked before returning, so a second call gets false.
    comando = ComandoCommutazione::Inviato;
    return true;
}

void AzzeroRichiestaCommutazione() { comando = ComandoCommutazione::Nessuno; }

bool IniettoriTrattenuti() { return trattenuti; }
void TrattengoIniettori(bool t) { trattenuti = t; }

void AzzeroCommutatore()
{
    comando = ComandoCommutazione::Nessuno;
    trattenuti = false;
}

} // namespace gasecu
