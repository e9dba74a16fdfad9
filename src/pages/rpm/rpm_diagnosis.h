#pragma once
#include <optional>
#include <utility>

namespace gasecu {
// The diagnostic table's entry i: its lowest software version and whether the
// ECU type foresees it (kept apart: the table's header and the map options'
// header each name the table size).
std::optional<std::pair<int, bool>> RequisitoCodiceDiagnosi(int indice);
} // namespace gasecu
