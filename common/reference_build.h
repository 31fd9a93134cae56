// Which paths the programs run: the fast ones, or with the build option KASTREL_REFERENCE only
// the reference paths beside them, each stage written the way its rules read.
#pragma once

#ifndef KASTREL_REFERENCE
#define KASTREL_REFERENCE 0
#endif

constexpr bool REFERENCE_PATHS_ONLY = KASTREL_REFERENCE != 0;
