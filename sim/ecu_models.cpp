/*
 * Finds a model in a fixed table by type or code and answers the identification service from its
 * fields. CreateEcuModel ties the steps together: it looks the model up, makes a SimEcu and lets
 * InstallModel register the handler, which builds each reply afresh from its own copy of the
 * model.
 */
#include "sim/ecu_models.h"
#include "sim/sim_counters.h"

#include <algorithm>
#include <cctype>

namespace gasecu::sim {

const std::vector<EcuModel>& EcuModels()
{
    // Built once on the first call and kept until the program ends, so the pointers FindEcuModel
    // returns into it stay valid.
    static const std::vector<EcuModel> models = [] {
        std::vector<EcuModel> m{
            {"C31MY07", "41207001", "C3MY7012001"}, {"C31MY10", "41210001", "C3110012001"},
            {"DJX", "41230001", "DJX07012001"},     {"F&G", "41240001", "FGX01012001"},
            {"HLK", "41250001", "HLK01012001"},     {"QKS", "41260001", "QKS01012001"},
            {"QKA", "41270001", "QKA01012001"},     {"QKN", "41280001", "QKN01012001"},
            {"QKX", "41290001", "QKX01012001"},
        };
        for (auto& e : m)
            e.extended = e.type == "QKA";
        return m;
    }();
    return models;
}

const EcuModel* FindEcuModel(const std::string& name)
{
    auto upper = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        return s;
    };
    const std::string n = upper(name);
    for (const auto& m : EcuModels())
        if (upper(m.type) == n || m.code == n)
            return &m;
    return nullptr;
}

namespace {
// Positions count from 1, so position 3 is r[2], just after the two reply bytes. Short text is
// padded with spaces and long text cut at width; the caller must leave room for the whole width.
void put(Bytes& r, std::size_t pos, const std::string& text, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        r[pos - 1 + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
}
void put16(Bytes& r, std::size_t pos, std::uint32_t v)
{
    r[pos - 1] = static_cast<std::uint8_t>(v >> 8);
    r[pos] = static_cast<std::uint8_t>(v);
}
void put32(Bytes& r, std::size_t pos, std::uint32_t v)
{
    put16(r, pos, v >> 16);
    put16(r, pos + 2, v & 0xFFFF);
}
} // namespace

Bytes IdentificationReply(const EcuModel& m)
{
    Bytes r(100, 0x00);
    r[0] = 0x5A;
    r[1] = 0x80;
    put(r, 3, m.code, 8);
    put(r, 11, "", 2);
    put(r, 15, m.loader, 11);
    put(r, 27, m.software, 11);
    put16(r, 38, m.id1);
    put16(r, 46, m.id2);
    put(r, 51, m.tester, 10);
    r[60] = 0x07; r[61] = 0xEA; r[62] = 0x03; r[63] = 0x0F; // 15/03/2026
    put(r, 65, m.serial + " ", 12);
    put(r, 77, "A001", 4);
    r[80] = 0x07; r[81] = 0xEA; r[82] = 0x04; r[83] = 0x01;
    put(r, 85, "AB", 2);
    r[86] = 0x0A; r[87] = 0x1F;
    put32(r, 89, 1500); // on gas
    put32(r, 93, 2235); // in all: never less than on gas
    put16(r, 97, 3);
    put16(r, 99, 4);
    // The length is held between 2 and 100: 0 still sends 5A 80, 40 cuts the reply after position
    // 40, and 500 sends all 100 bytes.
    r.resize(std::min<std::size_t>(std::max<std::size_t>(m.replyLength, 2), 100));
    return r;
}

Bytes ExtendedIdentificationReply(const EcuModel& m)
{
    Bytes r(34, ' ');
    r[0] = 0x5A;
    r[1] = 0x81;
    put(r, 3, "TLD00000007", 11);
    put(r, 14, "B0001", 5);
    // A three-letter type fills the 11 characters exactly, as in QKAT1012001; a longer type loses
    // the end of the text.
    put(r, 19, m.type + "T1012001", 11);
    put(r, 30, "B0002", 5);
    return r;
}

void InstallModel(SimEcu& ecu, const EcuModel& model)
{
    ecu.setService(0x1A, [model](SimEcu& e, const Bytes& req) -> std::optional<Bytes> {
        // A sleeping ECU stays silent, while an awake one refuses an unknown option with 7F 1A 12.
        // Option 81 counts as unknown unless the model is extended.
        if (!e.awake || req.size() < 2)
            return std::nullopt;
        if (req[1] == 0x80)
            return IdentificationReply(model);
        if (req[1] == 0x81 && model.extended)
            return ExtendedIdentificationReply(model);
        return Bytes{0x7F, 0x1A, 0x12};
    });
    InstalloContatori(ecu, model);
}

std::unique_ptr<SimEcu> CreateEcuModel(const std::string& name)
{
    const EcuModel* m = FindEcuModel(name);
    if (!m)
        return nullptr;
    auto ecu = std::make_unique<SimEcu>();
    InstallModel(*ecu, *m);
    return ecu;
}

} // namespace gasecu::sim
