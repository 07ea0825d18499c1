// JSON helpers for input that comes from outside, in three parts: UTF-8 text (utf8.h), reading
// (json_read.h) and writing (json_write.h).
#pragma once
#include "json_read.h"
#include "json_write.h"
#include "utf8.h"
