/*
 * Works out which home-menu functions and file-mode options can be used, from file mode, the
 * edition flags and the ECU code. The reset leaves no function current; preparing a column makes
 * its function current and turns the changed-page marks into check marks.
 */
#include "home/menu_enabling.h"

#include "link/scheduler.h"
#include "shell/editions.h"
#include "home/home_services.h"
#include "shell/menu_state.h"
#include "shell/language.h"

namespace gasecu {


void AbilitoFunzioniMenu()
{
    ServiziHome& s = Servizi();
    StatoMenu.FunzioneCorrente = -1;
    s.impostoCodicePagina(0);
    SegnoCollegamentoDaRifare();
    s.impostoMappeLette(false);
    StatoMenu.PagineModificate.fill(false);

    if (s.modoFile()) {
        TastiFunzioneAttivi[0] = false;
        TastiFunzioneAttivi[1] = true;
        TastiFunzioneAttivi[2] = FlagEdizione.RVM;
        return;
    }
    // Compares the third to fifth characters, as in "xx814"; a shorter or empty code cannot match
    // and leaves the functions enabled.
    if (s.codiceCentralina().mid(2, 3) == QLatin1String("814")) {
        TastiFunzioneAttivi.fill(false);
        return;
    }
    TastiFunzioneAttivi[0] = true;
    TastiFunzioneAttivi[1] = true;
    TastiFunzioneAttivi[2] = TastiFunzioneAttivi[1];
}

bool PreparoColonnaModoFile(int f, std::array<VoceColonnaFile, 14>& voci)
{
    if (f < 1 || f > 3)
        return false;
    StatoMenu.FunzioneCorrente = std::int16_t(f);
    for (int i = 0; i < 14; ++i) {
        VoceColonnaFile& v = voci[i];
        v = VoceColonnaFile{};
        v.didascalia = LeggoTestoLingua(QStringLiteral("SeqFasato"), ChiaveOpzione(f, i)).trimmed();
        const bool testo = !v.didascalia.isEmpty();
        if (f == 1) {
            const bool c = testo && (i != 11 || FlagEdizione.WN || FlagEdizione.RVM);
            v.mostrata = c;
            v.attiva = c;
            v.spunto = c && i < 13 && StatoMenu.PagineModificate[i];
        } else {
            v.mostrata = testo;
            // Column 2 shows each captioned option but lets only option 2 be clicked; column 3
            // lets all be clicked except option 4.
            v.attiva = testo && (f == 2 ? i == 2 : i != 4);
        }
    }
    return true;
}

} // namespace gasecu
