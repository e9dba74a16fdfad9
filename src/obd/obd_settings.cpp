/*
 * Moves the relay's settings between the program's state, the map image file and the ECU write
 * queue. Loading clears them and then fills them record by record, keeping what was read before
 * the first unusable record; saving changes an image in memory and writes the file whole. A
 * setting keeps its current value beside the value as read, which is what the change test compares
 * and what the message builders choose between. The PID table supplies the default list and the
 * support test of a channel.
 */
#include "obd/obd_settings.h"
#include "mapfiles/map_records.h"

#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "obd/pid_table.h"
#include "params/write_queue.h"
#include "platform/files.h"
#include "sensordb/sensor_database.h"
#include "shell/conversions.h"
#include "ident/identification.h"
#include "shell/editions.h"
#include "shell/engine_units.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/program.h"

#include <QDebug>
#include <QSqlQuery>
#include <algorithm>
#include <span>
#include <cmath>

namespace gasecu {

namespace {

// Sets both values, so a setting just loaded does not count as modified.
void Imposto(Parametro& p, double v)
{
    p.Valore = v;
    p.ValoreLetto = v;
}

// The rpm break points of the database's default row, with their mid-points
// recomputed, into the parameter image and records 3124..3140.
void PuntiGiriDaDatabase(ImmagineMappaInMemoria& im)
{
    QSqlQuery q = DatabaseSensori->query(QStringLiteral("SELECT * FROM LIMITI_GIRI WHERE Tipo = ?"), {0});
    // Without the default row neither the parameters nor the image are touched.
    if (!q.isActive() || !q.next())
        return;
    auto& p = ImmagineParametri;
    for (int i = 0; i < 17; ++i)
        p.AsseGiri[i].Valore = q.value(QStringLiteral("Giri_%1").arg(i + 1)).toDouble();
    CalcoloPuntiMedi(std::span<Parametro>(p.AsseGiri), std::span<Parametro>(p.PuntiMediGiri), false, true);
    CalcoloPuntiMediSemplice(std::span<Parametro>(p.AsseGiri), std::span<Parametro>(p.PuntiMediGiri),
                             IdentificazioneCentralina.VersioneSoftware);
    // Only the break points go into the image; the mid-points stay in ImmagineParametri.
    for (int i = 0; i < 17; ++i)
        im.scrivo(recordmappa::PuntiGiri + i, p.AsseGiri[i].Valore);
}

void CorrezioniOLDaDatabase(ImmagineMappaInMemoria& im)
{
    if (!AproDatabaseSensori(CartellaProgramma, NomiFileEdizione.NomeDatabaseSensori)) {
        ChiudoDatabaseSensori();
        return;
    }
    PuntiGiriDaDatabase(im);
    // Bit value 2 of the plant configuration selects the CNG row; a missing record counts as LPG.
    const bool metano = im.ha(recordmappa::ConfigurazioneImpianto) && (int(im.leggo(recordmappa::ConfigurazioneImpianto)) & 2);
    QSqlQuery q = DatabaseSensori->query(QStringLiteral("SELECT * FROM C2_DEFAULT WHERE Carburante = ? COLLATE NOCASE"),
                                         {metano ? QStringLiteral("CNG") : QStringLiteral("LPG")});
    if (q.isActive() && q.next()) {
        for (int k = 1; k <= 16; ++k) {
            const QVariant v = q.value(QStringLiteral("CorrOL_%1").arg(k));
            bool ok = false;
            const double x = v.toDouble(&ok);
            // The column is scaled so that 100 becomes 1024, hence 50 is stored as 512. A null or
            // non-numeric column leaves its record as it was.
            if (!v.isNull() && ok)
                im.scrivo(recordmappa::CorrezioniOL + k - 1, x * 1024 / 100);
        }
    }
    ChiudoDatabaseSensori();
}

} // namespace

void LeggoParametriOBDMappa(const std::filesystem::path& file)
{
    // Clearing comes before the file checks, so an absent or refused file cannot leave the
    // previous map's settings behind.
    ElencoPIDLetti.azzero();
    ElencoPIDInUso.azzero();
    Imposto(TipoComOBD, 0);
    TipoComOBDGrezzo = 0;
    TipoComTrovato = 0;
    Imposto(OpzioneOBD, 0);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return;
    QString errore;
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file, &errore);
    if (!dati) {
        qWarning().noquote() << "map image:" << errore;
        return;
    }
    const ImmagineMappaInMemoria im{*dati};
    // A record the file lacks, or a value its field cannot hold, ends the reading.
    if (!im.ha(recordmappa::ConfigurazioneSensori))
        return;
    Imposto(ConfigurazioneSensoriOBD(), im.leggo(recordmappa::ConfigurazioneSensori));
    if (!im.ha(recordmappa::TipoComunicazioneOBD))
        return;
    const double tipo = im.leggo(recordmappa::TipoComunicazioneOBD);
    // A type of 3 is held as -1 while TipoComOBDGrezzo keeps the 3, which MessaggioTipoComOBD
    // needs to send it back.
    Imposto(TipoComOBD, TipoComNormalizzato(int(tipo)));
    TipoComOBDGrezzo = std::uint8_t(int(tipo) & 0xFF);
    if (!im.ha(recordmappa::NumeroPIDOBD))
        return;
    // Clamped before narrowing, so the count stays within 0 to 16 whatever the record holds.
    ElencoPIDLetti.Numero = std::int16_t(std::clamp(im.leggo(recordmappa::NumeroPIDOBD), 0.0, double(VociElencoPID)));
    // All 16 slots are read whatever the count says; a value that is not a byte stops here,
    // keeping the PIDs already taken.
    for (int i = 0; i < VociElencoPID; ++i) {
        const int r = recordmappa::PIDOBD + i;
        if (!im.ha(r))
            return;
        const double pid = im.leggo(r);
        if (pid < 0 || pid > 255)
            return;
        ElencoPIDLetti.PID[std::size_t(i)] = std::uint8_t(pid);
    }
    if (!im.ha(recordmappa::OpzioneOBD))
        return;
    const int opzione = int(im.leggo(recordmappa::OpzioneOBD));
    // Options other than 1 and 17 become 0 in both the current and the read value, so this
    // replacement is not seen as a change.
    Imposto(OpzioneOBD, opzione == 1 || opzione == 17 ? opzione : 0);
    if (!im.ha(recordmappa::ParolaOL))
        return;
    FlagOBDFile = std::int16_t(std::clamp(im.leggo(recordmappa::ParolaOL), -32768.0, 32767.0));
}

bool SalvoParametriOBDMappa(const std::filesystem::path& file, bool abilitoAriaOBD, bool modalitaFile)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return false;
    QString errore;
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file, &errore);
    if (!dati) {
        qWarning().noquote() << "map image:" << errore;
        return false;
    }
    ImmagineMappaInMemoria im{*dati};
    // Records up to the first that cannot be written, as a failed write stops the saving.
    [&] {
        if (!im.scrivo(recordmappa::TipoComunicazioneOBD, TipoComOBD.Valore))
            return;
        TipoComOBD.ValoreLetto = TipoComOBD.Valore;
        if (!im.scrivo(recordmappa::NumeroPIDOBD, ElencoPIDInUso.usati()))
            return;
        // Every slot is written, not just those in use, so the tail of a longer list already in
        // the file does not survive.
        for (int i = 0; i < VociElencoPID; ++i)
            if (!im.scrivo(recordmappa::PIDOBD + i, ElencoPIDInUso.PID[std::size_t(i)]))
                return;
        if (!im.scrivo(recordmappa::OpzioneOBD, OpzioneOBD.Valore))
            return;
        OpzioneOBD.ValoreLetto = OpzioneOBD.Valore;
        // Outside file mode the maps are marked as still to be saved, except while the guided
        // procedure is running.
        if (!modalitaFile)
            StatoMenu.MappeDaSalvare = !StatoProceduraGuidata.ProceduraGuidata;
        if (abilitoAriaOBD && im.ha(recordmappa::ParolaOL)) {
            const int flag = int(im.leggo(recordmappa::ParolaOL)) & 0xFF;
            // Keeps the low byte, clears bit values 1 and 8 and sets 2: 0x0D becomes 0x06.
            if (!im.scrivo(recordmappa::ParolaOL, (flag & 0xF6) | 0x02))
                return;
            // Works on the same image in memory, so the corrections reach the file in the single
            // write below.
            CorrezioniOLDaDatabase(im);
        }
    }();
    // A return inside the lambda ends only the record changes; those already made are still
    // written, and the result depends on this write alone.
    if (!writeFileWhole(file, im.dati(), &errore)) {
        qWarning().noquote() << "map image:" << errore;
        return false;
    }
    return true;
}

bool ControlloModificheParOBD()
{
    bool cambiato = TipoComOBD.Valore != TipoComOBD.ValoreLetto;
    // The PID lists matter only with a communication type set and a found type from 1 to 9;
    // otherwise just the type and the option can signal a change.
    if (TipoComOBD.Valore != 0 && TipoComTrovato >= 1 && TipoComTrovato <= 9) {
        if (ElencoPIDInUso.Numero != ElencoPIDLetti.Numero)
            cambiato = true;
        for (int i = 0; i < VociElencoPID; ++i) {
            const auto a = ElencoPIDInUso.PID[std::size_t(i)], b = ElencoPIDLetti.PID[std::size_t(i)];
            // Slots empty on either side are skipped because the count test covers added or
            // removed PIDs. Position matters: the same two PIDs swapped count as a change.
            if (a != 0 && b != 0 && a != b)
                cambiato = true;
        }
    }
    if (OpzioneOBD.Valore != OpzioneOBD.ValoreLetto)
        cambiato = true;
    return cambiato;
}

Bytes MessaggioTipoComOBD(Valori valori)
{
    const bool correnti = valori == Valori::Correnti;
    const double tipo = correnti ? TipoComOBD.Valore : TipoComOBD.ValoreLetto;
    const double opzione = correnti ? OpzioneOBD.Valore : OpzioneOBD.ValoreLetto;
    Bytes d;
    // A type held as -1 goes back as the byte it was read as, never as FF.
    if (tipo == -1)
        d.push_back(TipoComOBDGrezzo);
    else
        for (std::uint8_t b : CodificoInByte(tipo, 1))
            d.push_back(b);
    for (std::uint8_t b : CodificoInByte(CodificoCampo(OpzioneOBD, opzione), 1))
        d.push_back(b);
    return RichiestaScrittura(idlocale::ComunicazioneOBD, d);
}

Bytes MessaggioElencoPID(const ElencoPIDT& elenco)
{
    // The data is a fixed 17 bytes, the count and then all 16 slots: two PIDs give 2, the two PIDs
    // and fourteen zeros.
    Bytes d{std::uint8_t(elenco.usati())};
    d.insert(d.end(), elenco.PID.begin(), elenco.PID.end());
    return RichiestaScrittura(idlocale::ElencoPIDOBD, d);
}

Bytes MessaggioElencoPIDOBD(Valori valori)
{
    return MessaggioElencoPID(valori == Valori::Correnti ? ElencoPIDInUso : ElencoPIDLetti);
}

namespace {
void Accodo(const Bytes& messaggio, int posizione, int codice, Invio invio)
{
    // The last slot is refused because the end of the queue needs the one after it; nothing is
    // queued or started then.
    if (posizione < 0 || posizione >= UltimaVoceListaRichieste)
        return;
    CodaRichieste(Lista::Scrittura, posizione).metto(messaggio, codice).chiudo();
    if (invio == Invio::Avvio)
        AvvioLista();
}
} // namespace

void MandoTipoComOBD(Valori valori, int posizione, int codice, Invio invio)
{
    Accodo(MessaggioTipoComOBD(valori), posizione, codice, invio);
}

void MandoElencoPIDOBD(Valori valori, int posizione, int codice, Invio invio)
{
    Accodo(MessaggioElencoPIDOBD(valori), posizione, codice, invio);
}

void PreparoElencoPIDDefault()
{
    ElencoPIDNuovo.azzero();
    bool aria = false;
    // PIDs are taken in ascending order, so with more than 16 candidates the lowest ones win. An
    // intake-air PID beyond that cut does not set aria.
    for (int pid = 1; pid <= PIDMassimo && ElencoPIDNuovo.Numero < VociElencoPID; ++pid) {
        const auto& r = TabellaPID[std::size_t(pid)];
        if (r.Supportato != 0 && r.ReqDefault != 0 && r.CanaleOBD >= 0) {
            ElencoPIDNuovo.aggiungo(std::uint8_t(pid));
            aria = aria || r.CanaleOBD == 11;
        }
    }
    Parametro& flag = FlagOBDMappa();
    // Changes only bit value 2 and keeps the others: 5 becomes 7 with the intake-air channel in
    // the list, and 7 becomes 5 without it.
    flag.Valore = double(aria ? (int(flag.Valore) | 2) : (int(flag.Valore) & ~2));
}

int ControlloPIDSupportato(const Bytes& risposta, int canale)
{
    AssicuroTabellaPID();
    // The lowest PID on the channel decides alone; others sharing the channel are not looked at,
    // and a channel with no PID gives 0.
    for (int pid = 1; pid <= PIDMassimo; ++pid)
        if (TabellaPID[std::size_t(pid)].CanaleOBD == canale)
            return BitPIDSupportato(risposta, pid) && TabellaPID[std::size_t(pid)].Gestito != 0 ? 1 : 0;
    return 0;
}

} // namespace gasecu
