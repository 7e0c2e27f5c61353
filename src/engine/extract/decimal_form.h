// How serde writes a `rust_decimal::Decimal`, which the crate's features
// decide for the whole build: a string by default, a JSON number with
// `serde-float` (an f64's, or every digit with `serde-arbitrary-precision`
// as well). Extraction first lowers every `Decimal` as text, then this
// rewrites them where the build makes numbers of them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/extract/lowered_decls.h"
#include "engine/workspace.h"
#include "model/diag.h"
#include "model/ir.h"

namespace vantrel::engine::extract {

enum class DecimalForm { Text, Number, ExactNumber };

/// The form of the packages built together (cargo unifies their features).
DecimalForm decimal_form(const std::vector<Package>& packages);

/// Every `Decimal` in the declarations and endpoints as the number serde
/// writes when `form` is not Text; for ExactNumber, also a warning that the
/// client cannot hold every digit.
void apply_decimal_form(DecimalForm form, LoweredTypes& types, LoweredErrors& errors,
                        std::vector<model::Endpoint>& endpoints, std::vector<model::Diagnostic>& diagnostics);

}  // namespace vantrel::engine::extract
