#pragma once
// Gives every token kind and every grammar rule of one compiled document an
// atom id, with its name, main type and sub type, and relates atom ids to the
// author's numeric ids (custom ids). Filled while compiling, read-only after.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class cxTokenRule;
class cxTokenizerMap;
class cxTokenMapNode;

enum : std::int32_t {
  ATM_MTYPE_TOKEN = 0,       // literal token rules (names ending in "$")
  ATM_MTYPE_COMP_TOKEN = 1,  // other token rules (names ending in "!") and the fixed atoms
  ATM_MTYPE_RULE = 2,        // grammar rules
};

enum : std::int32_t {
  ATM_SUBT_RULE_UNDEF = -1,
  ATM_SUBT_RULE_FINITE = 0,
  ATM_SUBT_RULE_OPEN = 1,
};

enum : std::int32_t {
  ATM_LITERAL = -1,  // "#literal#": a token that no token rule produced
  ATM_NIL = -2,      // "#nil#"
};

struct cxAtomInfo {
  std::int32_t nAtmType;
  std::int32_t nMType;
  std::int32_t nSubType;
};

// Receives the lines of a dump.
class cxAtomDumpSink {
 public:
  virtual ~cxAtomDumpSink() = default;
  virtual void vBegin() = 0;
  virtual void vLine(std::int32_t nIndex, const char* pszText) = 0;
  virtual void vEnd() = 0;
};

class cxAtomDumpable {
 public:
  virtual void vDump(cxAtomDumpSink& sink, std::int32_t* pnCounter) const = 0;
  virtual void vDumpTo(cxAtomDumpSink& sink, std::int32_t* pnCounter) const = 0;
  virtual ~cxAtomDumpable() = default;
};

class cxAtomTable : public cxAtomDumpable {
 public:
  cxAtomTable();
  ~cxAtomTable() override;
  cxAtomTable(const cxAtomTable&) = delete;
  cxAtomTable& operator=(const cxAtomTable&) = delete;

  // Forwards to vDumpTo.
  void vDump(cxAtomDumpSink& sink, std::int32_t* pnCounter = nullptr) const override;
  // Every (id, name) pair in ascending id order as "AtmID#:%5d, string='%s'".
  void vDumpTo(cxAtomDumpSink& sink, std::int32_t* pnCounter = nullptr) const override;
  // Kept for the virtual table's slot order, which the class layout fixes; nothing asks it.
  virtual bool bQueryTrue() const { return true; }

  // Token trie first, then separator trie; throws ANERR_DUPLICATE_CUSTID with
  // the source line of the definition that held the id first.
  void vEnterTokenMap(const cxTokenizerMap& map);

  std::int32_t nAtomByName(const std::string& strName, bool bCreate);
  std::int32_t nAtomByName(const std::string& strName) const;
  std::int32_t nAtomByRule(const cxTokenRule* pRule) const;
  std::int32_t nAtomByCustId(std::int32_t nCustId) const;
  std::int32_t nCustIdByAtom(std::int32_t nAtom) const;
  cxAtomInfo* pAtomInfo(std::int32_t nAtom) const;
  // Creates the record when the id has none; otherwise returns nullptr.
  cxAtomInfo* pAddAtomInfo(std::int32_t nAtom, std::int32_t nMType, std::int32_t nSubType);
  std::string strAtomName(std::int32_t nAtom) const;
  // Throws ANERR_DUPLICATE_CUSTID (no text) when the custom id is taken.
  void vRegisterCustId(std::int32_t nCustId, std::int32_t nAtom);
  // Whether vRegisterCustId would refuse the custom id.
  bool bCustIdTaken(std::int32_t nCustId) const;
  // Takes an atom's name out, so that looking it up finds nothing; its
  // record and ids stay. For the error search, which leaves out a rule's only
  // line after every line was read.
  void vForgetName(std::int32_t nAtom);

  std::int32_t nNextId() const { return m_nNextId; }
  // Every (name, id) pair, sorted by name.
  std::vector<std::pair<std::string, std::int32_t>> vecNamesSorted() const;

 private:
  void vEnterNode(const cxTokenMapNode& node);

  std::int32_t m_nNextId = 1;
  // Hashed: looked up once per grammar element, and walked only by the dump,
  // which sorts by id. Nodes stay put, so m_nameOfId may point at the keys.
  std::unordered_map<std::string, std::int32_t> m_names;
  // Each id has exactly one name, so this answers strAtomName as walking the
  // name map would, without the walk (the views ask for every atom's name).
  std::unordered_map<std::int32_t, const std::string*> m_nameOfId;
  std::unordered_map<const cxTokenRule*, std::int32_t> m_rules;  // asked once per token
  std::map<std::int32_t, std::unique_ptr<cxAtomInfo>> m_infos;
  // Looked up, never walked: hashed.
  std::unordered_map<std::int32_t, std::int32_t> m_custToAtom;
  std::unordered_map<std::int32_t, std::int32_t> m_atomToCust;
};
