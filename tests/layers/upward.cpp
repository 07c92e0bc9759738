// Never built by default: the text layer reaching up into the value types must not compile.
#include "types/colors.h"
