#include "views/CLintWarnings.h"

// The grammar lint is not part of this tree yet; until it is, there are no
// warnings. Connect it here, and nowhere else.
std::vector<CLintWarning> vecLintWarnings(const CLexorbisDoc&) { return {}; }
