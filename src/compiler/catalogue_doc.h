// Renders the element catalogue as the Markdown language reference
// (docs/elements.md). Kept beside the catalogue so that the generator tool
// and the staleness test produce the very same text.
#pragma once
#include <string>

namespace kesto::compiler {

std::string renderElementsReference();

}  // namespace kesto::compiler
