#include "cli/CLexoCommands.h"
#include "cli/CLexoInsight.h"

int nRunDiagram(const CDiagramOptions&) { return nUsageError("not yet"); }
