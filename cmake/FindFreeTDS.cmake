# FindFreeTDS: FreeTDS's DB-Library (Debian freetds-dev), which ships neither
# pkg-config nor CMake files.
#
# Defines the imported target FreeTDS::sybdb (header sybdb.h, library libsybdb) and
# FreeTDS_FOUND.
find_path(FreeTDS_INCLUDE_DIR sybdb.h)
find_library(FreeTDS_SYBDB_LIBRARY sybdb)
mark_as_advanced(FreeTDS_INCLUDE_DIR FreeTDS_SYBDB_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(FreeTDS REQUIRED_VARS FreeTDS_SYBDB_LIBRARY FreeTDS_INCLUDE_DIR)

if(FreeTDS_FOUND AND NOT TARGET FreeTDS::sybdb)
  add_library(FreeTDS::sybdb UNKNOWN IMPORTED)
  set_target_properties(FreeTDS::sybdb PROPERTIES
    IMPORTED_LOCATION "${FreeTDS_SYBDB_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${FreeTDS_INCLUDE_DIR}")
endif()
