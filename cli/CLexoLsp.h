#pragma once
// `lexo lsp`: the language server on standard input and output, until the
// client says exit or its input closes. Returns the exit status.

int nRunLsp();
