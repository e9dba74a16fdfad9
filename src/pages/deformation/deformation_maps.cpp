/*
 * Moves the deformation maps of two probes, each with two 16 x 16 maps and a flag, between memory,
 * the map image file and the rows sent to the ECU. The value as read is the reference: loading and
 * saving bring it level with the current value, and the change check compares the two. Queued rows
 * can carry either value, so the ECU can be given the edited maps or the ones first read.
 */
#include "pages/deformation/deformation_maps.h"

#include "link/request.h"
#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "params/records.h"
#include "params/write_queue.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"

#include <QDebug>

#include <iterator>
#include <span>
#include <vector>

namespace gasecu {

namespace {

auto& im() { return ImmagineParametri; }

void carico(Parametro& p, double v)
{
    p.Valore = v;
    p.ValoreLetto = v;
}

CellaMappa (&mappa(int sonda, bool ant))[16][16]
{
    // Returns the array by reference, so callers can loop over its rows and write through it.
    return ant ? im().Banchi[sonda].MappaAnt : im().Banchi[sonda].MappaRit;
}

int recordCella(int sonda, bool ant, int r, int c)
{
    // A row takes 16 records and a probe 512: probe 1, row 2, column 3 lies 512 + 32 + 3 = 547
    // records after the base of its map.
    return (ant ? recorddef::MappaAnt : recorddef::MappaRit) + 512 * sonda + 16 * r + c;
}

} // namespace

bool LeggoParametriDeformazioneDaFile(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return false;
    QString errore;
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file, &errore);
    // A failed read becomes an empty image; the test below refuses it before anything in memory is
    // changed.
    const ImmagineMappaInMemoria d(dati.value_or(QByteArray()));
    // A short file would leave one probe half loaded: refused whole.
    if (!dati || !d.ha(recorddef::Ultimo)) {
        qWarning().noquote() << "map image: deformation maps not loaded" << errore;
        return false;
    }
    for (int i = 0; i < 17; ++i) {
        carico(im().BreakpointGiriDeformazione[i], d.leggo(recorddef::Giri + i));
        carico(im().BreakpointMAPDeformazione[i], d.leggo(recorddef::MAP + i));
    }
    // The axes are derived from the breakpoints, so they follow the loop that fills them.
    CalcoloPuntiMedi(std::span<Parametro>(im().BreakpointGiriDeformazione),
                     std::span<Parametro>(im().AsseGiriDeformazione), true, false);
    CalcoloPuntiMedi(std::span<Parametro>(im().BreakpointMAPDeformazione),
                     std::span<Parametro>(im().AsseMAPDeformazione), true, false);
    for (int p = 0; p < 2; ++p) {
        const double flag = d.leggo(recorddef::Flag + 6 * p);
        Parametro& f = im().Banchi[p].Flag;
        f.Valore = f.ValoreCopia = f.ValoreLetto = flag;
        // The flag lives in two places, the bank and field 5 of the BA parameters; both are loaded
        // alike.
        carico(im().ParametriBA[p][5], flag);
        for (bool ant : {true, false})
            for (int r = 0; r < 16; ++r)
                for (int c = 0; c < 16; ++c) {
                    CellaMappa& cella = mappa(p, ant)[r][c];
                    cella.Valore = cella.ValoreLetto = d.leggo(recordCella(p, ant, r, c));
                }
    }
    return true;
}

EsitoSalvataggioMappe SalvoMappeDeformazione(const std::filesystem::path& file, bool modoFile, QString* errore)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return EsitoSalvataggioMappe::FileAssente;
    std::optional<QByteArray> dati = LeggoFileImmagineMappa(file, errore);
    if (!dati)
        return EsitoSalvataggioMappe::Errore;
    ImmagineMappaInMemoria d(*dati);
    for (int p = 0; p < 2; ++p) {
        // Once a record is refused, ok stops the remaining cells of this probe and the save ends
        // with the file untouched, since the image is still only in memory.
        bool ok = d.scrivo(recorddef::Flag + 6 * p, im().Banchi[p].Flag.Valore);
        for (bool ant : {true, false})
            for (int r = 0; r < 16 && ok; ++r)
                for (int c = 0; c < 16 && ok; ++c)
                    ok = d.scrivo(recordCella(p, ant, r, c), mappa(p, ant)[r][c].Valore);
        if (!ok) {
            if (errore)
                *errore = QStringLiteral("the map image is too short or a value does not fit a record");
            return EsitoSalvataggioMappe::Errore;
        }
    }
    if (!writeFileWhole(file, d.dati(), errore))
        return EsitoSalvataggioMappe::Errore;
    // Marked saved only once the file holds them.
    for (int p = 0; p < 2; ++p) {
        Parametro& f = im().Banchi[p].Flag;
        f.ValoreLetto = f.ValoreCopia = f.Valore;
        Parametro& ba = im().ParametriBA[p][5];
        ba.ValoreLetto = ba.Valore;
        for (bool ant : {true, false})
            for (auto& riga : mappa(p, ant))
                for (auto& cella : riga)
                    cella.ValoreLetto = cella.Valore;
    }
    // Outside file mode the menu's flag for maps to save is raised, except during the guided
    // procedure, when it is cleared.
    if (!modoFile)
        StatoMenu.MappeDaSalvare = !StatoProceduraGuidata.ProceduraGuidata;
    return EsitoSalvataggioMappe::Salvato;
}

bool ControlloModificheDeformazione()
{
    // Compares values, not edits: a cell changed and then put back counts as unchanged. The
    // breakpoints are not looked at.
    for (int p = 0; p < 2; ++p) {
        if (im().Banchi[p].Flag.cambiato())
            return true;
        for (bool ant : {true, false})
            for (const auto& riga : mappa(p, ant))
                for (const auto& cella : riga)
                    if (cella.Valore != cella.ValoreLetto)
                        return true;
    }
    return false;
}

// The inverse of the split made when a B5 row is received: probe 1, second map, row 3 gives 3 + 40
// + 10 = 53 hex.
int SottoIdDeformazione(int sonda, bool ant, int riga) { return riga + 0x40 * sonda + (ant ? 0 : 0x10); }

Bytes RigaB5Deformazione(int sottoId, const double (&celle)[16])
{
    return RichiestaRigaMappa(std::uint8_t(sottoId), std::vector<double>(std::begin(celle), std::end(celle)));
}

Bytes RigaB5Deformazione(int sonda, bool ant, int riga, bool valoriLetti)
{
    double celle[16];
    for (int c = 0; c < 16; ++c) {
        const CellaMappa& x = mappa(sonda, ant)[riga][c];
        celle[c] = valoriLetti ? x.ValoreLetto : x.Valore;
    }
    return RigaB5Deformazione(SottoIdDeformazione(sonda, ant, riga), celle);
}

void MandoParametriDeformazione(int modo, int& posizione, Invio invio, int codice)
{
    {
        // The inner block ends the queue object's life before the list is positioned or started.
        CodaRichieste coda(Lista::Scrittura, posizione);
        // Two probes, two maps and 16 rows make up to 64 entries, fewer if the list's last entry
        // is reached. Another mode adds no row but still closes the queue.
        if (modo == mododeformazione::Correnti || modo == mododeformazione::Letti) {
            for (int p = 0; p < 2; ++p)
                for (bool ant : {true, false})
                    for (int r = 0; r < 16 && coda.voce() <= UltimaVoceListaRichieste; ++r)
                        coda.metto(RigaB5Deformazione(p, ant, r, modo == mododeformazione::Letti), codice);
        }
        coda.chiudo();
        // Handed back so that the caller knows where the queue now ends.
        posizione = coda.voce();
    }
    if (invio == Invio::SoloCoda) {
        // Only places the list at that position; starting it is left to the caller.
        PosizionoLista(Lista::Scrittura, posizione);
        return;
    }
    // The send tick sends the first row and arms its time-out.
    AvvioLista();
}

} // namespace gasecu
