#include "live/recording.h"

#include "live/channel_table.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "live/views.h"
#include "platform/services.h"
#include "shell/conversions.h"
#include "shell/disk_fault.h"
#include "shell/editions.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/settings.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace gasecu {

namespace {

const QString Sezione = QStringLiteral("VisualDati");
const QString SezioneImpostazioni = QStringLiteral("MEMORIZZAZIONE");
const QString ChiaveFile = QStringLiteral("FileMemor");

// The failure of this recording was told already: once is enough.
bool erroreSegnalato = false;
// The last flush failed: the label stays red until one succeeds.
bool erroreScrittura = false;

VistaRegistrazione* vista() { return PortePagina<VistaRegistrazione>::di(Pagina::VisualDati); }

QString nomePath(const QString& p) { return QFileInfo(p).absoluteFilePath(); }

// Right-aligned in 8 characters, as every value of the line.
QString campo8(double x, const char* formato) { return FormattoInLarghezza(x, formato, 8, QLatin1Char(SeparatoreDecimale)); }

// The entries the ring packs, in list order: live block order, recorded only.
template <class F>
void perVoceRegistrata(F&& f)
{
    for (const auto& voce : ListaCanaliRichiesti) {
        if (voce.IdCanale < 0)
            break;
        if (voce.Registrato == 1)
            f(int(voce.IdCanale));
    }
}

QString nomeVoce(int id)
{
    if (id >= 0 && id < NumeroCanali)
        return NomeCanale(id).trimmed();
    if (id >= PrimoIdOBD && id < PrimoIdOBD + NumeroCanaliOBD)
        return OBD().nome(id - PrimoIdOBD).trimmed();
    return {};
}

QString unitaVoce(int id)
{
    if (id >= 0 && id < NumeroCanali)
        return UnitaCanale(id).trimmed();
    if (id >= PrimoIdOBD && id < PrimoIdOBD + NumeroCanaliOBD)
        return OBD().unita(id - PrimoIdOBD).trimmed();
    return {};
}

QByteArray riga(const QString& r) { return r.toUtf8() + "\r\n"; }

// Where the last whole line of the file ends (just after its LF); 0 when none does.
qint64 fineUltimaRiga(QFile& f)
{
    constexpr qint64 Pezzo = 4096;
    qint64 fine = f.size();
    while (fine > 0) {
        const qint64 inizio = std::max<qint64>(0, fine - Pezzo);
        if (!f.seek(inizio))
            return -1;
        const QByteArray b = f.read(fine - inizio);
        if (b.size() != fine - inizio)
            return -1;
        if (const qsizetype lf = b.lastIndexOf('\n'); lf >= 0)
            return inizio + lf + 1;
        fine = inizio;
    }
    return 0;
}

// Appends the lines to the file, the header first when it holds none. A file
// cut inside a line (a store that died half way) goes back to its last whole
// line first. Each line is one write, so a store stopped midway leaves whole
// lines; on a failure the file goes back to its length before the store (a
// new file is removed) and the OS reason is returned. A new file follows the
// umask, as every other file the program writes.
bool aggiungo(const QString& percorso, const QStringList& campioni, QString* errore)
{
    const QFileInfo info(percorso);
    if (info.exists() && !info.isFile()) {
        *errore = QStringLiteral("not a regular file");
        return false;
    }
    const bool esisteva = info.exists();
    QFile f(percorso);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        *errore = f.errorString();
        return false;
    }
    qint64 prima = fineUltimaRiga(f);
    // Cut inside its second header line: the file begins again.
    if (prima > 0 && prima < 2 * 65536 && f.seek(0) && f.read(prima).count('\n') < 2)
        prima = 0;
    if (prima < 0 || (prima < f.size() && !f.resize(prima))) {
        *errore = f.errorString();
        return false;
    }
    QStringList l = prima == 0 ? IntestazioneRegistrazione() : QStringList{};
    l += campioni;
    for (const QString& r : l) {
        const QByteArray b = riga(r);
        errno = 0;
        if (const qint64 scritti = f.write(b); scritti != b.size()) {
            // A short write carries no cause: the rest written once more tells it.
            int causa = errno;
            if (scritti >= 0 && causa == 0
                && ::write(f.handle(), b.constData() + scritti, std::size_t(b.size() - scritti)) < 0)
                causa = errno;
            *errore = causa ? TestoCausaDisco(causa) : f.errorString();
            f.resize(prima);
            f.close();
            if (!esisteva)
                QFile::remove(percorso);
            return false;
        }
    }
    f.close();
    return true;
}

void mostroFile()
{
    if (auto* v = vista())
        v->mostroFileRegistrazione(LeggoTestoLingua(QStringLiteral("GRAFICI"), QStringLiteral("LABREGISTRO.0")) +
                                       QLatin1Char(' ') + PercorsoRegistrazione,
                                   erroreScrittura);
}

void segnaloErrore(const QString& motivo)
{
    erroreScrittura = true;
    mostroFile();
    if (erroreSegnalato)
        return;
    erroreSegnalato = true;
    const QString testo =
        LeggoTestoLingua(Sezione, QStringLiteral("ERRORE_REGISTRAZIONE")).arg(nomePath(PercorsoRegistrazione), motivo);
    const QString titolo = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1"));
    auto mostro = [testo, titolo] { MostroMessaggio(testo, stile::Avviso, titolo); };
    // The flush may run inside the live block's reply handler: the box waits
    // until that handler is over rather than run the link's events inside it.
    if (EventLoop* loop = servizi().loop)
        loop->post(mostro);
    else
        mostro();
}

} // namespace

ComandiRegistrazione ComandiDiStato(StatoRegistrazioneT stato)
{
    using C = ComandiRegistrazione::Comando;
    constexpr C nascosto{false, false, false}, attivo{true, true, false}, spento{true, false, false};
    ComandiRegistrazione c;
    switch (stato) {
    case RegistrazioneInCorso:
        c.Inizio = c.MenuInizio = nascosto;
        c.Pausa = c.MenuPausa = attivo;
        c.Fine = c.MenuFine = attivo;
        c.Memorizza = false;
        break;
    case RegistrazioneInPausa:
        c.Inizio = c.MenuInizio = attivo;
        c.Pausa = c.MenuPausa = nascosto;
        c.Fine = c.MenuFine = attivo;
        c.Memorizza = false;
        break;
    default:
        c.Inizio = c.MenuInizio = attivo;
        c.Pausa = c.MenuPausa = nascosto;
        // nothing to end: the button stands off, as its menu item does, not pressed
        c.Fine = c.MenuFine = spento;
        c.Memorizza = true;
        break;
    }
    return c;
}

QStringList IntestazioneRegistrazione()
{
    QStringList nomi{QStringLiteral("N.sample"), NomeCanale(can::CAMPIONI).trimmed()};
    QStringList unita{QStringLiteral("n"), UnitaCanale(can::CAMPIONI).trimmed()};
    perVoceRegistrata([&](int id) {
        nomi << nomeVoce(id);
        const QString u = unitaVoce(id);
        unita << (u.isEmpty() ? QStringLiteral("[-]") : u);
    });
    for (int i = 0; i < NumeroCanaliOBD; ++i) {
        nomi << OBD().nome(i).trimmed();
        unita << OBD().unita(i).trimmed();
    }
    return {nomi.join(QLatin1Char(';')), unita.join(QLatin1Char(';'))};
}

QString RigaCampione(int slot)
{
    if (slot < 0 || slot >= SlotRegistrazione)
        return {};
    const CampioneT& c = BufferRegistrazione.Slot[std::size_t(slot)];
    QStringList campi{campo8(c.NumeroCampione, "#0"), campo8(c.Tempo, "#0.000")};
    std::size_t v = 0;
    perVoceRegistrata([&](int) {
        if (v < c.ValoreCanale.size())
            campi << c.ValoreCanale[v++];
    });
    for (const QString& o : c.ValoreOBD)
        campi << (o.isEmpty() ? TestoMancante : o); // no OBD source: no value, the field keeps its width
    return campi.join(QLatin1Char(';'));
}

void SalvoCampioniRegistrati()
{
    auto& reg = BufferRegistrazione;
    if (reg.IndiceRegistrazione < 0 || reg.StatoRegistrazione != RegistrazioneInCorso)
        return;
    const int ultimo = std::min<int>(reg.IndiceRegistrazione, SlotRegistrazione - 1);
    // the ring is bounded: this batch goes, written or not
    reg.IndiceRegistrazione = -1;
    if (PercorsoRegistrazione.trimmed().isEmpty())
        return;
    QStringList l;
    for (int j = 0; j <= ultimo; ++j)
        l << RigaCampione(j);
    QString motivo;
    if (aggiungo(PercorsoRegistrazione, l, &motivo)) {
        if (erroreScrittura) {
            erroreScrittura = false;
            mostroFile();
        }
        return;
    }
    segnaloErrore(motivo);
}

void VisualizzoStatoRegistrazione(StatoRegistrazioneT stato)
{
    VistaRegistrazione* v = vista();
    if (!v)
        return;
    v->mostroTitoloRegistrazione(LeggoTestoLingua(Sezione, QStringLiteral("CAPTION")) + QStringLiteral(" - [") +
                                 LeggoTestoLingua(Sezione, QStringLiteral("LABREGISTRO.1")) + QLatin1Char(' ') +
                                 LeggoTestoLingua(Sezione, QStringLiteral("STATOREG.%1").arg(int(stato))) +
                                 QLatin1Char(']'));
    v->mostroComandiRegistrazione(ComandiDiStato(stato));
}

void InizioRegistrazione()
{
    auto& reg = BufferRegistrazione;
    if (!PercorsoRegistrazione.trimmed().isEmpty() && reg.StatoRegistrazione != RegistrazioneInCorso) {
        if (reg.StatoRegistrazione == RegistrazioneFerma)
            erroreSegnalato = false; // a new recording
        reg.StatoRegistrazione = RegistrazioneInCorso;
        if (FlagEdizione.RVM && EscludoPrecedenti)
            reg.IndiceRegistrazione = -1;
        else
            SalvoCampioniRegistrati();
    } else if (PercorsoRegistrazione.trimmed().isEmpty()) {
        MostroMessaggio(LeggoTestoLingua(Sezione, QStringLiteral("SEGNALAZIONE.0")), stile::Informazione,
                        LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
    }
    VisualizzoStatoRegistrazione(reg.StatoRegistrazione);
}

void PausaRegistrazione()
{
    auto& reg = BufferRegistrazione;
    if (reg.StatoRegistrazione != RegistrazioneInCorso)
        return;
    SalvoCampioniRegistrati();
    reg.IndiceRegistrazione = -1;
    reg.StatoRegistrazione = RegistrazioneInPausa;
    VisualizzoStatoRegistrazione(reg.StatoRegistrazione);
}

void FineRegistrazione()
{
    auto& reg = BufferRegistrazione;
    if (reg.StatoRegistrazione == RegistrazioneFerma)
        return;
    if (reg.StatoRegistrazione == RegistrazioneInCorso)
        SalvoCampioniRegistrati();
    FermoRegistrazione();
}

void FermoRegistrazione()
{
    BufferRegistrazione.IndiceRegistrazione = -1;
    BufferRegistrazione.StatoRegistrazione = RegistrazioneFerma;
    erroreSegnalato = false;
    VisualizzoStatoRegistrazione(RegistrazioneFerma);
}

void VisualizzoFileRegistrazione()
{
    PercorsoRegistrazione.clear();
    erroreScrittura = false;
    const QString valore =
        LeggoProfilo(FileImpostazioni(), SezioneImpostazioni, ChiaveFile, QString()).trimmed();
    // read whole: a path cut short would record into another file
    if (!valore.isEmpty()) {
        const QFileInfo info(valore);
        // A file to append to, or one the first flush creates in a folder that is there.
        if (info.exists() ? info.isFile() && info.isReadable() : QFileInfo(info.absolutePath()).isDir())
            PercorsoRegistrazione = valore;
    }
    mostroFile();
}

bool DimenticoFileRegistrazione()
{
    const bool scritto = ScrivoImpostazione(FileImpostazioni(), SezioneImpostazioni, ChiaveFile, QString());
    PercorsoRegistrazione.clear();
    VisualizzoFileRegistrazione();
    return scritto;
}

void AzzeroStatoRegistrazione()
{
    AzzeroRegistrazione();
    EscludoPrecedenti = false;
    PercorsoRegistrazione.clear();
    erroreScrittura = false;
    FermoRegistrazione();
}

} // namespace gasecu
