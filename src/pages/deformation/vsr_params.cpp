/*
 * Moves the VSR set between the parameter image and the map file, and turns table rows into ECU
 * write requests. One list of record, parameter and conversion drives both loading and saving, so
 * the two directions cannot drift apart. Loading leaves value and value as read equal; the change
 * check reports where they have since parted, and a successful save makes them equal again. Row
 * requests go into the write list from a position the caller holds, so other requests can follow
 * them.
 */
#include "pages/deformation/vsr_params.h"
#include "mapfiles/map_records.h"

#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "params/codec.h"
#include "params/write_queue.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"

#include <QDebug>

#include <functional>
#include <vector>

namespace gasecu {

namespace {

// One member of the set in the map image: its record and the conversions
// between the record's number and the value the page holds.
struct VoceVSR {
    int record;
    Parametro* p;
    std::function<double(double)> daRecord;
    std::function<double(double)> inRecord;
};

// The list is rebuilt at each call and points into the parameter image, so assigning through p
// changes the set itself. A new member needs just one entry here to be both loaded and saved.
std::vector<VoceVSR> Voci()
{
    const auto uguale = [](double x) { return x; };
    // by the field's codec, to the decimals the page keeps
    const auto codec = [](Parametro& p, int cifre) {
        // Capturing p by reference is sound because it names an element of the parameter image,
        // which outlives the list; a local Parametro passed here would dangle. Rounding to the
        // page's decimals happens on the way in only.
        return std::pair<std::function<double(double)>, std::function<double(double)>>{
            [&p, cifre](double x) { return Arrotondo(DecodificoCampo(p, x), cifre); },
            [&p](double x) { return params::Codifico(p.Codifica, x); }};
    };
    auto voce = [&](int record, Parametro& p, int cifre) {
        const auto [da, in] = codec(p, cifre);
        return VoceVSR{record, &p, da, in};
    };
    std::vector<VoceVSR> v;
    for (int i = 0; i < 4; ++i)
        v.push_back({recordvsr::Semplificato + i, &VSR.Semplificato(i), uguale, uguale});
    v.push_back({recordvsr::Flag, &VSR.Flag(), uguale, uguale});
    for (int i = 0; i < 8; ++i)
        v.push_back({recordvsr::Giri + i, &VSR.Giri(i), uguale, uguale});
    v.push_back(voce(recordvsr::DCInjGMax, VSR.DCInjGMax(), 3));
    for (int i = 0; i < 4; ++i)
        v.push_back({recordvsr::MAP + i, &VSR.MAP(i), uguale, uguale});
    v.push_back(voce(recordvsr::TonMinimo, VSR.TonMinimo(), 3));
    v.push_back({recordvsr::GiriMinimi, &VSR.GiriMinimi(), uguale, uguale});
    // Row-major, eight records to a row: row 2, column 3 is 3366 + 16 + 3 = 3385, and the last
    // cell, 3366 + 24 + 7, lands on Ultimo.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            v.push_back(voce(recordvsr::Tabella + 8 * r + c, VSR.Cella(r, c), 1));
    return v;
}

} // namespace

bool LeggoParametriVSRDaFile(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return false;
    QString errore;
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file, &errore);
    const ImmagineMappaInMemoria im(dati.value_or(QByteArray()));
    // The highest record stands for the whole set. Testing it before the first assignment is what
    // keeps a short file from leaving the set half loaded.
    if (!dati || !im.ha(recordvsr::Ultimo)) {
        qWarning().noquote() << "map image: VSR set not loaded" << errore;
        return false;
    }
    ConfigImpiantoVSR = im.leggo(recordmappa::ConfigurazioneImpianto);
    ConfigSensoreVSR = std::int32_t(im.leggo(recordmappa::ConfigurazioneDispositivi));
    for (const VoceVSR& v : Voci()) {
        const double x = im.leggo(v.record);
        v.p->Valore = v.daRecord(x);
        v.p->ValoreLetto = v.p->Valore;
        // a value the page rounds goes back as the record held it
        RicordoGrezzo(*v.p, x, v.p->Valore);
    }
    return true;
}

bool SalvoParametriVSRFileMappa(const std::filesystem::path& file, bool modoFile, QString* errore)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return false;
    std::optional<QByteArray> dati = LeggoFileImmagineMappa(file, errore);
    if (!dati)
        return false;
    // The records are changed in a copy in memory, so a value refused halfway through the loop
    // leaves the file as it was.
    ImmagineMappaInMemoria im(*dati);
    const std::vector<VoceVSR> voci = Voci();
    for (const VoceVSR& v : voci)
        if (!im.scrivo(v.record, RecordDelValore(*v.p, Arrotondo(v.inRecord(v.p->Valore), 0)))) {
            if (errore)
                *errore = QStringLiteral("the map image is too short or a value does not fit a record");
            return false;
        }
    if (!writeFileWhole(file, im.dati(), errore))
        return false;
    // This waits for the file to be written: done earlier, a failed write would make the change
    // check report nothing to save.
    for (const VoceVSR& v : voci)
        v.p->ValoreLetto = v.p->Valore;
    // During the guided procedure the flag is cleared rather than set; in file mode it keeps its
    // present state.
    if (!modoFile)
        StatoMenu.MappeDaSalvare = !StatoProceduraGuidata.ProceduraGuidata;
    return true;
}

bool ControlloModifichePagVSR()
{
    bool cambiato = VSR.Flag().cambiato();
    // The whole word is tested, not just the Attiva bit: with 0x10 (SmoothOff alone) the axes and
    // the table still count.
    if (VSR.Flag().Valore != 0) {
        cambiato = cambiato || VSR.TonMinimo().cambiato() || VSR.GiriMinimi().cambiato();
        for (int i = 0; i < 8; ++i)
            cambiato = cambiato || VSR.Giri(i).cambiato();
        for (int i = 0; i < 4; ++i)
            cambiato = cambiato || VSR.MAP(i).cambiato();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 8; ++c)
                cambiato = cambiato || VSR.Cella(r, c).cambiato();
        // The simplified values are edited outside RVM and WN; elsewhere they never differ.
        for (int i = 0; i < 4; ++i)
            cambiato = cambiato || VSR.Semplificato(i).cambiato();
    }
    return cambiato || VSR.DCInjGMax().cambiato();
}

Bytes RigaB5VSR(int riga, Valori valori)
{
    std::vector<double> celle;
    for (int c = 0; c < 8; ++c) {
        const Parametro& p = VSR.Cella(riga, c);
        // The page's rounding disappears again here: a cell of 39.1 % encodes to 50.048 and goes
        // out as 50.
        celle.push_back(Arrotondo(params::Codifico(p.Codifica, valori == Valori::Letti ? p.ValoreLetto : p.Valore), 0));
    }
    return RichiestaRigaMappa(std::uint8_t(0x70 + riga), celle);
}

void PreparoRigheB5VSR(int codice, Valori valori, int& posizione, int primaRiga, int ultimaRiga, Invio invio)
{
    if (!CollegamentoAttivo())
        return;
    CodaRichieste coda(Lista::Scrittura, posizione);
    // The range is clamped to the table's four rows, so 1..9 queues rows 1..3, and the loop also
    // ends when the request list is full.
    for (int r = std::max(primaRiga, 0); r <= std::min(ultimaRiga, 3) && coda.voce() <= UltimaVoceListaRichieste; ++r)
        coda.metto(RigaB5VSR(r, valori), codice);
    posizione = coda.voce();
    if (invio == Invio::Avvio)
        coda.avvio();
}

} // namespace gasecu
