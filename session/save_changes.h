// The answers to "Save changes to NAME?" (no toolkit: the session asks it
// through its observer, the window shows it).
#pragma once

namespace qorl {

enum class SaveChanges { Save, Discard, Cancel };

}  // namespace qorl
