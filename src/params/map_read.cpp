#include "params/map_read.h"

#include "mapfiles/map_image.h"
#include "params/codec.h"
#include "params/flow.h"
#include "params/ports.h"
#include "link/status.h"
#include "shell/menu_state.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/navigation.h"

#include <cmath>
#include <filesystem>

namespace gasecu {

using namespace params;

namespace {
Bytes richiesta(std::uint32_t indirizzo, int parole)
{
    Bytes m{0x21, 0xF0};
    const Bytes a = CodificoInByte(indirizzo, 3);
    m.insert(m.end(), a.begin(), a.end());
    m.push_back(std::uint8_t(parole));
    return m;
}

int paroleDa(std::uint32_t corrente, std::uint32_t fine)
{
    if (corrente + 100 <= fine)
        return 50;
    return int(ArrotondoPari((double(fine) - corrente + 1) / 2));
}
} // namespace

Bytes AvvioLetturaMappa(std::uint32_t inizio, std::uint32_t fine)
{
    LetturaMappa.Inizio = inizio;
    LetturaMappa.Fine = fine;
    LetturaMappa.Corrente = inizio;
    LetturaMappa.Parole.clear();
    LetturaMappa.ParoleRichieste = paroleDa(inizio, fine);
    return richiesta(inizio, LetturaMappa.ParoleRichieste);
}

int RichiesteLetturaMappa()
{
    const double parole = (double(LetturaMappa.Fine) - LetturaMappa.Inizio + 1) / 2;
    return int(std::ceil(parole / 50));
}

void BloccoLetturaMemoria(const Bytes& r)
{
    const int codice = CodiceRichiesta;
    if (codice != 240 && codice != 847 && codice != 900)
        return;
    FermoTimeout();
    auto& lm = LetturaMappa;
    // Only the words asked for: a short, long or odd chunk would shift every
    // later record of the image.
    if (lm.ParoleRichieste <= 0 || r.size() != std::size_t(2 + 2 * lm.ParoleRichieste)) {
        lm.ParoleRichieste = 0;
        lm.Parole.clear();
        throw RispostaNonValida("memory read of the wrong length");
    }
    for (std::size_t p = 2; p + 1 < r.size(); p += 2)
        lm.Parole.push_back(std::uint16_t(r[p] | (r[p + 1] << 8)));

    if (lm.Corrente + 100 < lm.Fine) {
        lm.Corrente += 100;
        const int avanzamento = int(ArrotondoPari((double(lm.Corrente) - lm.Inizio) / 100));
        const int massimo = RichiesteLetturaMappa();
        const Pagina pagina = codice == 847 ? Pagina::InizioTunnel : codice == 900 ? Pagina::UpLoad : Pagina::LeggoOwl;
        if (auto* p = PortePagina<PortaProgrammazione>::di(pagina))
            p->progresso(avanzamento, massimo);
        if (pagina == Pagina::LeggoOwl) {
            CodiceRichiesta = CodaScrittura.Codice[0];
            if (TimeOutReq)
                TimeOutReq->setInterval(CodaScrittura.Timeout[0]);
        }
        PausaP3();
        lm.ParoleRichieste = paroleDa(lm.Corrente, lm.Fine);
        InvioDiretto(richiesta(lm.Corrente, lm.ParoleRichieste));
        return;
    }

    lm.ParoleRichieste = 0;
    QString errore;
    if (!writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(lm.Parole), &errore))
        throw RispostaNonValida(errore.toStdString());
    lm.Parole.clear();
    // The diagnostic copy belongs to the image just replaced.
    std::error_code ec;
    std::filesystem::remove(PercorsoDiagnosiMappa(), ec);

    switch (codice) {
    case 847:
        CursoreAttesa(false);
        CodiceRichiesta = -1;
        RegistroPagine::istanza().scarico(Pagina::InizioTunnel);
        ListaLettura.Indice = -1;
        ListaLettura.Codice[0] = -1;
        ListaCiclica.Messaggio = {};
        ListaCiclica.Messaggio[0] = CreoTrama(Bytes{0x3E});
        ListaCiclica.Indice = 0;
        ListaCiclica.Intervallo = Parametri5Baud.Distanza_TP;
        ListaCiclica.Timeout = Parametri5Baud.Tempo_TP;
        StatoCollegamento.Tentativi = 0;
        Libero();
        if (InvioMessaggio) {
            InvioMessaggio->setInterval(50);
            InvioMessaggio->setEnabled(true);
        }
        StatoProceduraGuidata.PassoCorrente += 1;
        MostroPaginaSuccessivaTunnel();
        break;
    case 900:
        ListaLettura.Indice = -1;
        ListaLettura.Codice[0] = -1;
        CursoreAttesa(false);
        Libero();
        CodiceRichiesta = -1;
        if (auto* p = PortePagina<PortaProgrammazione>::di(Pagina::UpLoad))
            p->mappaLetta();
        break;
    default:
        CursoreAttesa(false);
        CodiceRichiesta = -1;
        CodaScrittura.Indice = -1;
        CodaScrittura.Codice[0] = -1;
        RegistroPagine::istanza().scarico(Pagina::LeggoOwl);
        Libero();
        MappeLette = true;
        // The map read started from the home menu goes on to the page that asked for it.
        if (StatoMenu.FunzioneCorrente == 1) {
            AproPaginaTaratura(StatoMenu.OpzioneCorrente);
        } else if (StatoMenu.FunzioneCorrente == 2) {
            if (RegistroPagine::istanza().mostro(Pagina::Diagnostica))
                RegistroPagine::istanza().scarico(Pagina::SeqFasato);
        }
        break;
    }
}

} // namespace gasecu
