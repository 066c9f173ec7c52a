// Object's out-of-line destructor anchors its type information in the runtime
// library, so every library sees one Object type.
#include "runvex/object.h"

namespace runvex {

Object::~Object() = default;

}  // namespace runvex
