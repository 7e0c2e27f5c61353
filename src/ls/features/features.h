// Every cross-language feature: one header each, and the method table that
// the proxy answers from (method.h).
#pragma once

#include "ls/features/definition.h"
#include "ls/features/hover.h"
#include "ls/features/method.h"
#include "ls/features/references.h"
#include "ls/features/rename.h"
