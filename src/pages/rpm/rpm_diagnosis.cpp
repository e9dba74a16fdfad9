/*
 * Copies one diagnostic table entry into a plain pair; an index outside the table gives nullopt,
 * not an error.
 */
#include "pages/rpm/rpm_diagnosis.h"

#include "diagnostics/diagnosis_table.h"

namespace gasecu {

std::optional<std::pair<int, bool>> RequisitoCodiceDiagnosi(int i)
{
    if (i < 0 || i >= int(TabellaDiagnosi.size()))
        return std::nullopt;
    const VoceDiagnosi& v = TabellaDiagnosi[std::size_t(i)];
    return std::pair<int, bool>{v.VersioneMinima, v.Previsto};
}

} // namespace gasecu
