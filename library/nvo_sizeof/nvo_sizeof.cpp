// nvo_sizeof: sizes of scalar values, of lists of values and of records.
#include "nvo_sizeof/nvo_sizeof.h"

#include <cstdint>
#include <string>

#include "runvex/arithmetic.h"
#include "runvex/reflection.h"
#include "runvex/ui.h"

namespace morvane {

using runvex::Long;

Long nvo_sizeof::of_sizeof(runvex::Long) { return 4; }
Long nvo_sizeof::of_sizeof(runvex::ULong) { return 4; }
Long nvo_sizeof::of_sizeof(runvex::Integer) { return 2; }
Long nvo_sizeof::of_sizeof(runvex::UInt) { return 2; }
Long nvo_sizeof::of_sizeof(runvex::Char) { return 1; }
Long nvo_sizeof::of_sizeof(runvex::String) { return 4; }
Long nvo_sizeof::of_sizeof(runvex::Boolean) { return 1; }

namespace {

// Adds `count` times `size` to `total`, wrapping as the script's long arithmetic does.
void add_times(std::int32_t& total, Long size, std::int32_t count) {
  total = runvex::wrap_add(total, runvex::wrap_mul(size.value_or(0), count));
}

}  // namespace

Long nvo_sizeof::of_sizeof_values(runvex::ValueArray values) {
  std::int32_t total = 0;
  const std::int32_t upper = values.upper_bound();
  for (std::int32_t i = 1; i <= upper; ++i) {
    const std::string name = runvex::class_name_of(values.get(i)).value_or("");
    if (name == "long") {
      add_times(total, of_sizeof(il_long), 1);
    } else if (name == "ulong" || name == "unsignedlong") {
      add_times(total, of_sizeof(iul_ulong), 1);
    } else if (name == "int" || name == "integer") {
      add_times(total, of_sizeof(ii_integer), 1);
    } else if (name == "uint" || name == "unsignedint" || name == "unsignedinteger") {
      add_times(total, of_sizeof(iui_uint), 1);
    } else if (name == "char" || name == "character") {
      add_times(total, of_sizeof(ic_char), 1);
    } else if (name == "string") {
      add_times(total, of_sizeof(is_string), 1);
    } else if (name == "boolean") {
      add_times(total, of_sizeof(ib_boolean), 1);
    }
    // Any other type has no fixed size here and counts nothing.
  }
  return total;
}

Long nvo_sizeof::of_sizeof_struct(runvex::NullableStructure record) {
  // A null record has no type definition to list the members of.
  const runvex::TypeDefinitionRef definition =
      record ? runvex::class_definition_of(*record) : nullptr;
  return of_sizeof_vars(runvex::member_list(definition));
}

Long nvo_sizeof::of_sizeof_vars(const runvex::Array<runvex::MemberDefinition>& members) {
  std::int32_t total = 0;
  const std::int32_t upper = members.upper_bound();
  // Entry 1 stands for the record itself, not for one of its members.
  for (std::int32_t i = 2; i <= upper; ++i) {
    const runvex::MemberDefinition& member = members.get(i);
    runvex::Array<runvex::DimensionDefinition> dimensions = runvex::member_dimensions(member);
    // Only the first dimension's upper bound counts, as the sizes have always been
    // worked out.
    const std::int32_t count = dimensions.upper_bound() > 0
                                   ? runvex::dimension_upper_bound(dimensions.get(1)).value_or(0)
                                   : 1;
    const std::string name = runvex::type_name_of(runvex::member_type(member)).value_or("");
    if (name == "long" || name == "ulong" || name == "unsignedlong") {
      add_times(total, 4, count);
    } else if (name == "int" || name == "integer") {
      add_times(total, 2, count);
    } else if (name == "uint" || name == "unsignedint" || name == "unsignedinteger") {
      add_times(total, 2, count);
    } else if (name == "char" || name == "character") {
      add_times(total, 1, count);
    } else if (name == "string") {
      add_times(total, 4, count);
    } else if (name == "structure") {
      Long nested = of_sizeof_vars(runvex::member_list(runvex::member_type(member)));
      if (nested == -1) return -1;
      add_times(total, nested, count);
    } else {
      // boolean and every type without a size of its own here: the caller is told once,
      // by the level that meets the member, and every level above gives -1.
      runvex::show_message_box_ex("SizeOf error",
                                  "Type is not supported, possibly variable sized or object type!",
                                  runvex::MessageIcon::information, runvex::MessageButtons::ok);
      return -1;
    }
  }
  return total;
}

}  // namespace morvane
