// Implementation pending.
#include "rjpeg_writer.h"
