// The texts the programs print about themselves: the usage banners, the usage lines of the
// help text and the version texts.
#pragma once

extern const char* const KASTREL_USAGE;
extern const char* const MIRVANE_USAGE;
extern const char* const KASTREL_HELP_USAGE;
extern const char* const MIRVANE_HELP_USAGE;
extern const char* const KASTREL_VERSION;
extern const char* const MIRVANE_VERSION;
