// release.cpp: the two releases' tables, side by side.
#include "release.h"

#include "w_main_design.h"

namespace tarvik {

// constinit forces compile-time initialisation, so other translation units may read this table
// during their own static initialisation. The span refers to the static control array of
// w_main_design.h.
constinit const Release release_720{
    .version = "zvcer446",
    .display_name = "KantaraV720",
    .database_name = "zvcer446",
    .product_literal = "zvcer446",
    .window_width = 4558,
    .window_height = 1728,
    .controls = w_main_controls_720,
    .narrows_window = true,
    .reads_sql_path = false,
    .data_root_falls_back_to_d = true,
    .connects_to_local_server = false,
    .logs_connection = true,
    .procedure_owner = "dbo.",
    .data_file_size_mb = 12,
    .log_file_size_mb = 12,
    .drop_failure_shows_error_text = true,
    .failure_mark_shows_error_text = true,
    .writes_chain_mode = true,
    .use_status_examined = true,
};

// Unlike 7.20, the login procedures get no owner prefix, the initial files are 2 and 1 MB, the
// connection always goes to the local server, and a failed `use` is not examined.
constinit const Release release_715{
    .version = "esnba223",
    .display_name = "KantaraV7.15[标准版]",
    .database_name = "esnba223",
    .product_literal = "esnba223",
    .window_width = 2263,
    .window_height = 1536,
    .controls = w_main_controls_715,
    .narrows_window = false,
    .reads_sql_path = true,
    .data_root_falls_back_to_d = false,
    .connects_to_local_server = true,
    .logs_connection = false,
    .procedure_owner = "",
    .data_file_size_mb = 2,
    .log_file_size_mb = 1,
    .drop_failure_shows_error_text = false,
    .failure_mark_shows_error_text = false,
    .writes_chain_mode = false,
    .use_status_examined = false,
};

}  // namespace tarvik
