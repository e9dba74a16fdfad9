#include "pages/carburation/tps_parameters.h"

#include "mapfiles/map_image.h"
#include "obd/obd_settings.h"
#include "obd/obd_state.h"
#include "pages/carburation/automapping_step.h"
#include "params/carburation_model.h"
#include "params/codec.h"
#include "params/ports.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/program.h"

#include <QDebug>

#include <algorithm>
#include <optional>

namespace gasecu::tps {

namespace {

constexpr int RecordModo = 190;

// The image held whole in memory: read, changed, written back in one piece.
class Immagine {
public:
    explicit Immagine(QByteArray d) : dati_(std::move(d)) {}
    bool ha(int record) const { return record >= 1 && qsizetype(record) * LunghezzaRecordMappa <= dati_.size(); }
    double valore(int record) const
    {
        return ValoreTestoRecord(dati_.mid(qsizetype(record - 1) * LunghezzaRecordMappa, 6));
    }
    bool metto(int record, double v)
    {
        const std::optional<QString> t = FormattoValoreMappa(v);
        if (!ha(record) || !t)
            return false;
        dati_.replace(qsizetype(record - 1) * LunghezzaRecordMappa, 6, t->toLatin1());
        return true;
    }
    const QByteArray& dati() const { return dati_; }

private:
    QByteArray dati_;
};

void carico(Parametro& p, double v)
{
    p.Valore = v;
    p.ValoreLetto = v;
}

std::optional<Immagine> apro(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return std::nullopt;
    QString errore;
    auto dati = LeggoFileImmagineMappa(file, &errore);
    if (!dati) {
        qWarning().noquote() << "map image:" << errore;
        return std::nullopt;
    }
    return Immagine(*dati);
}

} // namespace

QString TestoValore(double x, const QString& formato)
{
    return FormattoNumero(x, (formato.isEmpty() ? QByteArray("#0") : formato.toLatin1()).constData(),
                          QLatin1Char(SeparatoreDecimale));
}

int Cilindri() { return std::clamp(int(NumeroCilindri().Valore), 0, 8); }

double CorrezioneInizialeDaConfig(int config161) { return (!(config161 & 4) && (config161 & 2)) ? -20 : 0; }

bool LeggoParametriTPSDaFile(const std::filesystem::path& file)
{
    const auto im = apro(file);
    if (!im || !im->ha(recordobd::TipoCom))
        return false;
    using namespace carburazione;
    auto parola = [&](int r) { return std::int16_t(std::clamp(im->valore(r), -32768.0, 32767.0)); };
    const double tick = NomiFileEdizione.DurataTick;
    const int c161 = int(im->valore(161));
    carico(Config161(), c161);
    StatoCarburazione.CorrezioneInizialeAutomappatura = CorrezioneInizialeDaConfig(c161);
    carico(C1(), im->valore(304) / 1024);
    carico(C2(), im->valore(305) / 1024);
    carico(MAPMax(), im->valore(192));
    carico(TONMax(), ConvertoTickInMillisecondi(im->valore(193)));
    carico(M(), GuadagnoDaParole({parola(281), parola(282)}, tick));
    carico(Q(), OffsetDaParole({parola(283), parola(284)}));
    carico(Config163(), im->valore(163));
    carico(Config164(), im->valore(164));
    carico(TOnMinGas(), im->valore(285));
    carico(Parametro166(), im->valore(166));
    carico(NumeroCilindri(), im->valore(167));
    carico(Kd(), im->valore(311) / 1000);
    carico(Tb0(), ConvertoTickInMillisecondi(im->valore(312)));
    carico(MAP0(), im->valore(313));
    carico(Config317(), std::clamp(im->valore(317), 0.0, 255.0));
    carico(TOnMinCutOff(), params::ArrotondoFormato(ConvertoTickInMillisecondi(im->valore(381)),
                                                    TOnMinCutOff().Formato));
    carico(ModoC0(1), double(int(im->valore(RecordModo)) & ~8));
    const int tipo = int(std::clamp(im->valore(recordobd::TipoCom), -32768.0, 32767.0));
    carico(TipoComOBD, TipoComNormalizzato(tipo));
    TipoComOBDGrezzo = std::uint8_t(tipo & 0xFF);
    return true;
}

bool SalvoParametriTPSSuFile(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true;
    auto im = apro(file);
    if (!im)
        return false;
    using namespace carburazione;
    const double tick = NomiFileEdizione.DurataTick;
    const bool guidata = StatoProceduraGuidata.ProceduraGuidata;
    // Every record first into the copy in memory: one that cannot be written
    // leaves both the file and the values as read as they were.
    std::vector<Parametro*> salvati{&C1(), &C2(), &MAPMax(), &TONMax(), &M(), &Q(), &TOnMinGas(), &TOnMinCutOff()};
    const Parole m = ParoleGuadagno(M().Valore, tick);
    const Parole q = ParoleOffset(Q().Valore);
    bool ok = im->metto(304, C1().Valore * 1024) && im->metto(305, C2().Valore * 1024)
           && im->metto(192, MAPMax().Valore) && im->metto(193, ConvertoMillisecondiInTick(TONMax().Valore))
           && im->metto(282, m.bassa) && im->metto(281, m.alta) && im->metto(284, q.bassa) && im->metto(283, q.alta)
           && im->metto(285, TOnMinGas().Valore) && im->metto(381, ConvertoMillisecondiInTick(TOnMinCutOff().Valore));
    if (ok && FlagEdizione.RVM) {
        ok = im->metto(311, Kd().Valore * 1000) && im->metto(312, ConvertoMillisecondiInTick(Tb0().Valore))
          && im->metto(313, MAP0().Valore);
        salvati.insert(salvati.end(), {&Kd(), &Tb0(), &MAP0()});
    }
    double modo = 0;
    if (ok && guidata) {
        modo = double((int(ModoC0(1).ValoreLetto) & ~8 & ~2) | (int(ModoC0(1).Valore) & 2));
        ok = im->metto(RecordModo, modo);
        if (ok && ElencoPIDInUso.Numero != -1) {
            ok = im->metto(recordobd::NumeroPID, ElencoPIDInUso.usati());
            for (int i = 0; ok && i < VociElencoPID; ++i)
                ok = im->metto(recordobd::PrimoPID + i, ElencoPIDInUso.PID[std::size_t(i)]);
        }
    }
    QString errore;
    if (!ok || !writeFileWhole(file, im->dati(), &errore)) {
        qWarning().noquote() << "map image:" << (ok ? errore : QStringLiteral("value out of range"));
        return false;
    }
    for (Parametro* p : salvati)
        p->ValoreLetto = p->Valore;
    if (guidata) {
        ModoC0(1).Valore = modo;
        ModoC0(1).ValoreLetto = modo;
    }
    if (!ModoFile)
        StatoMenu.MappeDaSalvare = !guidata;
    return true;
}

bool VerificoVariazioniTPS()
{
    bool cambiato = false;
    for (Parametro* p : {&C1(), &C2(), &MAPMax(), &TONMax(), &M(), &Q(), &TOnMinGas(), &TOnMinCutOff()})
        cambiato = cambiato || p->cambiato();
    if (FlagEdizione.RVM)
        cambiato = cambiato || Kd().cambiato() || Tb0().cambiato();
    return cambiato;
}

} // namespace gasecu::tps
