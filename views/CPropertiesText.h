#pragma once
// The caption and text of the properties dialog in its three forms, composed
// from the engine without a window. Texts are bytes as the engine holds them,
// with CR LF line ends; nothing is kept of the engine afterwards.

#include <cstdint>
#include <string>

class cxCompiler;
class cxaParseItem;
struct cxToken;
class cxTokenList;

struct CPropertiesText {
  std::string strCaption;
  std::string strText;
};

// A parse tree leaf or branch; the branch's "Init" is the expression of the
// last rule definition whose custom id equals the branch's id value.
CPropertiesText propertiesOfParseItem(const cxCompiler& engine, const cxaParseItem* pItem);
// An atom by id; "<NULL>" when the atom table knows no such id.
CPropertiesText propertiesOfAtom(const cxCompiler& engine, std::int32_t nAtom);
// One line per token, in list order, each ended by CR LF.
CPropertiesText propertiesOfTokens(const cxTokenList& tokens);
// A token's line of the raw token stream, as `lexo tokens` prints it too,
// without a line end.
std::string strTokenStreamLine(const cxToken& token);

// "ATM_MTYPE_TOKEN" ...; "NULL" for a value without a name.
const char* pszMainTypeName(std::int32_t nMType);
// "ATM_SUBT_RULE_FINITE" ...; "NULL" for a value without a name.
const char* pszSubTypeName(std::int32_t nSubType);
