#pragma once

// Moved to zqv/os/serial_port.h and zqv/os/port_names.h; this path stays for one release.
#include "zqv/os/port_names.h"
#include "zqv/os/serial_port.h"
