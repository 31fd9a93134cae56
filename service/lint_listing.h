// kastrel --lint: the compile with the lints among the run's located messages.
#pragma once

#include <cstddef>

#include "compile.h"
#include "language_service.h"

// Compiles as compile_source does (options.locate implied, no stream) and gives in printed the
// run's located messages and the lints that are on, each "NAME:LINE:COLUMN: warning: TEXT
// [CODE]", in source order: a lint goes before the first message of the run that stands after
// it, and after those at its own place.
CompileResult compile_with_lints(const unsigned char* source, std::size_t size,
                                 const CompileOptions& options, const ServiceSettings& settings);
