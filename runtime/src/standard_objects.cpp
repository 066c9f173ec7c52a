// The standard objects' out-of-line destructors anchor their type information in
// the runtime library.
#include "runvex/standard_objects.h"

namespace runvex {

Message::~Message() = default;
DynamicDescriptionArea::~DynamicDescriptionArea() = default;
DynamicStagingArea::~DynamicStagingArea() = default;
Error::~Error() = default;

}  // namespace runvex
