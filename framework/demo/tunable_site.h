// M(value): a live-tunable constant. Include this header only in files that
// hold such sites (it defines the one-letter macro the source parser looks
// for). The site registers itself on first use and reads its compiled value
// until a reload of the developer keys (Alt+R) parses a new one from the
// source file.
#pragma once

#include "framework/demo/tunables.h"

#define M(value)                                                                                     \
    ([]() -> const ::Lark::TunableValue& {                                                           \
        static const ::Lark::TunableValue& site =                                                    \
            ::Lark::tunable_registry().register_tunable_site(__FILE__, __COUNTER__, __LINE__);       \
        return site;                                                                                 \
    }().read(value))
