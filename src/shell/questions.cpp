/*
 * Decodes a message-box style, whose low four bits choose the buttons and bits 4 to 6 the icon.
 * The button list also settles what Return answers, and both parts decide whether a box counts as
 * a question. The confirmation before something is destroyed is built from these styles.
 */
#include "shell/questions.h"

#include "shell/host.h"
#include "shell/language.h"

namespace gasecu {

IconaMessaggio IconaDiStile(int stile)
{
    // The masked bits are compared as one value, not tested one by one: 48 is the warning, though
    // it contains the bits of both 16 and 32.
    switch (stile & 0x70) {
    case stile::Errore:
        return IconaMessaggio::Errore;
    case stile::Domanda:
        return IconaMessaggio::Domanda;
    case stile::Avviso:
        return IconaMessaggio::Avviso;
    case stile::Informazione:
        return IconaMessaggio::Informazione;
    default:
        return IconaMessaggio::Nessuna;
    }
}

std::vector<int> EsitiTasti(int stile)
{
    switch (stile & 0x0F) {
    case stile::OKAnnulla:
        return {EsitoOK, EsitoAnnulla};
    case stile::InterrompiRiprovaIgnora:
        return {EsitoInterrompi, EsitoRiprova, EsitoIgnora};
    case stile::SiNoAnnulla:
        return {EsitoSi, EsitoNo, EsitoAnnulla};
    case stile::SiNo:
        return {EsitoSi, EsitoNo};
    case stile::RiprovaAnnulla:
        return {EsitoRiprova, EsitoAnnulla};
    default:
        return {EsitoOK};
    }
}

int EsitoInvio(int stile, int tastoPredefinito)
{
    const std::vector<int> esiti = EsitiTasti(stile);
    // The index counts from 0 at the left; one outside the set falls back to the first button.
    // With SiNo, 1 gives EsitoNo but 2 gives EsitoSi.
    if (esiti.size() == 1 || tastoPredefinito < 0 || tastoPredefinito >= int(esiti.size()))
        return esiti.front();
    return esiti[std::size_t(tastoPredefinito)];
}

bool DomandaDiStile(int stile)
{
    const int insieme = stile & 0x0F;
    return insieme == stile::SiNoAnnulla || insieme == stile::SiNo || IconaDiStile(stile) == IconaMessaggio::Domanda;
}

QString TestoConNome(QString testo, const QString& nome, int numero)
{
    // the number first, so that a name holding "NN" stays as it is
    if (numero >= 0)
        testo.replace(QStringLiteral("NN"), QString::number(numero));
    const qsizetype x = testo.indexOf(QStringLiteral("XXX"));
    // Only the first "XXX" is replaced; a text without one gets the name after a space, so it is
    // still shown.
    return x < 0 ? testo + QLatin1Char(' ') + nome : testo.left(x) + nome + testo.mid(x + 3);
}

bool ConfermoDistruzione(const QString& testo)
{
    constexpr int TastoNo = 1;
    return MostroMessaggio(testo, stile::SiNo | stile::Domanda, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_2")),
                           TastoNo)
           == EsitoSi;
}

} // namespace gasecu
