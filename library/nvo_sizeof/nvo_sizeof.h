// nvo_sizeof: byte sizes of values and records as they are handed to operating-system
// functions.
#pragma once

#include <string_view>

#include "runvex/array.h"
#include "runvex/object.h"
#include "runvex/structure.h"
#include "runvex/types.h"
#include "runvex/value.h"

namespace morvane {

// Sizes are plain sums: members count back to back, without alignment gaps. A
// `string` counts as the 4 bytes of the pointer to its text, whatever its length.
// The object keeps no state between calls.
class nvo_sizeof : public runvex::Object {
 public:
  std::string_view class_name() const override { return "nvo_sizeof"; }

  // The size of a value of each supported scalar type; the value is not looked at,
  // so null gives the same size.
  runvex::Long of_sizeof(runvex::Long value);
  runvex::Long of_sizeof(runvex::ULong value);
  runvex::Long of_sizeof(runvex::Integer value);
  runvex::Long of_sizeof(runvex::UInt value);
  runvex::Long of_sizeof(runvex::Char value);
  runvex::Long of_sizeof(runvex::String value);
  runvex::Long of_sizeof(runvex::Boolean value);

  // The sum of the sizes of the values; a value of any other type (double, decimal,
  // date, blob, record, object, ...) adds nothing and is not reported.
  runvex::Long of_sizeof_values(runvex::ValueArray values);

  // The size of the record's type; -1 after the "SizeOf error" box when a member's
  // type is not supported. A null record has no type definition: a null object
  // reference (20502), as a null definition among the members is; handled, it gives 0.
  runvex::Long of_sizeof_struct(runvex::NullableStructure record);

  // The size of the members from entry 2 on (entry 1 of a member list stands for the
  // record itself). Nested records are sized recursively; a `boolean` member or any
  // other type without a fixed size shows one "SizeOf error" box and gives -1. A
  // null list gives 0; a null definition among the members is a null object
  // reference (20502).
  runvex::Long of_sizeof_vars(const runvex::Array<runvex::MemberDefinition>& members);

  // One variable of each supported type, never assigned: the list routines reach each
  // type's size function through them.
  runvex::Long il_long = 0;
  runvex::ULong iul_ulong = 0;
  runvex::Integer ii_integer = 0;
  runvex::UInt iui_uint = 0;
  runvex::Char ic_char = '\0';
  runvex::String is_string = "";
  runvex::Boolean ib_boolean = false;
};

}  // namespace morvane
