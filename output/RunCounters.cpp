/*
 * Turns the two counts into decimal text beside fixed Russian captions, total first, unbound
 * second.
 */
#include "output/RunCounters.h"

namespace mapanalyzer {

std::array<RunCounter, 2> runCounters(std::int64_t primitives, std::int64_t unbound)
{
    return {RunCounter{"Общее число примитивов карты:", std::to_string(primitives)},
            RunCounter{"из них непривязано тегов:", std::to_string(unbound)}};
}

} // namespace mapanalyzer
