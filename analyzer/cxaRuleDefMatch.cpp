#include "analyzer/cxaRuleDef.h"

// The other half of the recognition loop in cxAnalyzer.cpp: bParseRule tries
// the alternatives of a rule, and bMatch walks one alternative's elements,
// calling bParseRule again for each rule element. The two recurse into each
// other once per nested rule; each is too big to be inlined into the other,
// so keeping them in one file bought nothing measurable.

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaDispatch.h"
#include "analyzer/cxaParseResult.h"
#include "tokenizer/cxToken.h"

// Defined here, beside its only caller, so that it can be inlined there.
bool cxAnalyzer::bTakeLeaf(std::int32_t nRule, std::int32_t nItem, cxToken* pToken,
                           cxaParseProgress* pProgress, cxaParseResult* pResult,
                           std::int32_t nDepth, const cxTokenList& list) {
  // Most rule elements name rules without a leaf: those go first.
  const RuleIndex* const pIndex = pRuleIndex(nRule);
  if (pIndex == nullptr || !pIndex->bOneTokenLine || pIndex->pInfo == nullptr ||
      pIndex->pInfo->nSubType != ATM_SUBT_RULE_FINITE) {
    return false;
  }
  if (!m_bLeafRules || !m_bDispatch || m_pProfile != nullptr || m_bIndexStale ||
      nDepth >= m_nMaxDepth) {
    return false;
  }
  const cxaDispatchPlan* const pPlan = pPlanOf(*pIndex, nRule, nItem);
  const cxaRuleDef* const pLeaf = pPlan->pLeaf;
  // Met inside, the end of the round or the depth limit is the long way's to meet.
  if (pLeaf == nullptr || nDepth + pPlan->nDepth >= m_nMaxDepth ||
      m_nRoundLeft < pPlan->nLeafSteps) {
    return false;
  }
  // What bParseRule's one cycle and the alternative's bMatch leave behind.
  const std::int32_t nSavedPath = pProgress != nullptr ? pProgress->nPathCount : 0;
  for (std::int32_t k = 0; k < pPlan->nLeafStep; ++k) {
    bSkipRun(*pPlan, pPlan->steps[static_cast<std::size_t>(k)], pToken, pProgress, nSavedPath,
             list);
  }
  m_nRoundLeft -= 2;
  ++m_nLeaves;
  if (pProgress != nullptr) {
    pProgress->nCurTOID = pToken->nTOID;
    pProgress->nPathCount = nSavedPath + 1;
  }
  if (pResult == nullptr) return true;
  // Marks that bracket nothing but these events leave no trace.
  const bool bBranch = !pLeaf->bHidden && pLeaf->apElements[0]->nSubType != ATM_SUBT_RULE_FINITE;
  if (bBranch) pResult->vBeginRule(pLeaf->nRuleAtom, pLeaf->nCustId, pLeaf);
  pResult->vToken(nItem, -1, pToken, 0);
  if (bBranch) {
    pResult->vEndRule();
  } else if (m_bNoteUses) {
    pResult->vUsed(pLeaf->nCustId, pLeaf);
  }
  return true;
}

// Matching one alternative, element by element, from the already-recognised
// item (if any) and then from the tokens at pPos.
bool cxaRuleDef::bMatch(cxAnalyzer& analyzer, const cxTokenList& list, std::int32_t nFirst,
                        cxToken* pFirstToken, cxaParseProgress* pProgress, cxToken* pPos,
                        cxToken** ppEnd, cxaParseResult* pResult, std::int32_t nDepth) const {
  // Most alternatives fail at their first element. Where that element is
  // decided without recursion, decide it before anything is recorded: the
  // begin event and its rollback would leave no trace, and the progress
  // record sees the very same failure.
  {
    const bool bFromItem = nFirst != 0;
    if (bFromItem || pPos != list.pEnd()) {
      const std::int32_t a = bFromItem ? nFirst : pPos->nAtmType;
      cxToken* const pToken = bFromItem ? pFirstToken : pPos;
      const cxAtomInfo& X = *apElements[0];
      bool bDecided = false;
      bool bFails = false;
      if (X.nMType != ATM_MTYPE_RULE) {
        // The literal matcher may be asked, and has its own say: not decided here.
        bDecided = X.nAtmType == a || !(a == ATM_LITERAL && X.nMType == ATM_MTYPE_COMP_TOKEN);
        bFails = X.nAtmType != a;
      } else if (X.nAtmType == nRuleAtom) {
        bDecided = true;
        bFails = a != X.nAtmType && analyzer.pUnitRule(a, X.nAtmType) == nullptr;
      }
      if (bDecided && bFails) {
        if (pToken != nullptr && pProgress != nullptr) pProgress->nCurTOID = pToken->nTOID;
        analyzer.vProfileReached(this, pToken != nullptr ? pToken : pPos, list);
        vRecordFailure(pProgress, FAIL_TOKEN_MISMATCH, pToken);
        // Against a recognised rule nothing was expected of the input.
        if (pToken != nullptr) analyzer.vExpect(X.nAtmType, pToken, list);
        return false;
      }
    }
  }

  if (pResult != nullptr) pResult->vMark();
  const bool bBranch =
      !bHidden && (nCount > 1 || apElements[0]->nSubType != ATM_SUBT_RULE_FINITE);
  if (bBranch && pResult != nullptr) pResult->vBeginRule(nRuleAtom, nCustId, this);

  const cxToken* pEndMarker = list.pEnd();
  cxToken* cur = pPos;
  bool bMatched = true;
  bool bAtEnd = false;
  // The element's token; after a failure, where the attempt got to.
  cxToken* pToken = pPos;
  for (std::int32_t i = 0; i < nCount; ++i) {
    std::int32_t a;
    if (i == 0 && nFirst != 0) {
      a = nFirst;
      pToken = pFirstToken;
    } else {
      if (cur == pEndMarker) {
        bAtEnd = true;
        vRecordEndOfInput(pProgress, *this);
        analyzer.vExpect(apElements[i]->nAtmType, pEndMarker, list);
        bMatched = false;
        break;
      }
      a = cur->nAtmType;
      pToken = cur;
      cur = cxTokenList::pNext(cur);
    }
    if (pToken != nullptr && pProgress != nullptr) pProgress->nCurTOID = pToken->nTOID;
    analyzer.vStepIn(this);

    const cxAtomInfo& X = *apElements[i];
    if (X.nAtmType == a && X.nMType != ATM_MTYPE_RULE) {
      if (pResult != nullptr) pResult->vToken(a, -1, pToken, 0);
    } else if (a == ATM_LITERAL && X.nMType == ATM_MTYPE_COMP_TOKEN) {
      std::int32_t nAtom = 0;
      std::int32_t nIDValue = 0;
      std::int32_t nExtra = 0;
      if (!analyzer.bLiteralMatch(pResult, X.nAtmType, pToken, nAtom, nIDValue, nExtra) ||
          nAtom != X.nAtmType) {
        vRecordFailure(pProgress, FAIL_TOKEN_MISMATCH, pToken);
        if (pToken != nullptr) analyzer.vExpect(X.nAtmType, pToken, list);
        bMatched = false;
        break;
      }
      if (pResult != nullptr) pResult->vToken(nAtom, nIDValue, pToken, nExtra);
    } else if (X.nMType != ATM_MTYPE_RULE) {
      vRecordFailure(pProgress, FAIL_TOKEN_MISMATCH, pToken);
      if (pToken != nullptr) analyzer.vExpect(X.nAtmType, pToken, list);
      bMatched = false;
      break;
    } else if (i == 0 && X.nAtmType == nRuleAtom) {
      if (a != X.nAtmType && analyzer.pUnitRule(a, X.nAtmType) == nullptr) {
        vRecordFailure(pProgress, FAIL_TOKEN_MISMATCH, pToken);
        bMatched = false;
        break;
      }
      if (pResult != nullptr) pResult->vToken(a, -1, pToken, 0);
    } else if (i == nCount - 1 && X.nAtmType == nRuleAtom) {
      // The recursive instance is left as a placeholder; the token just taken
      // is given back so that the caller reads it as the next instance's start.
      if (pResult != nullptr) pResult->vToken(nRuleAtom, -1, nullptr, 0);
      cur = cxTokenList::pPrev(cur);
      break;
    } else if (a != 0 && pToken != nullptr &&
               analyzer.bTakeLeaf(X.nAtmType, a, pToken, pProgress, pResult, nDepth + 1, list)) {
      // Recognised from the item alone: the position stays.
    } else {
      if (pResult != nullptr) pResult->vMark();
      cxToken* Q = nullptr;
      if (!analyzer.bParseRule(X.nAtmType, list, a, pToken, pProgress, cur, &Q, pResult,
                               nDepth + 1)) {
        if (pResult != nullptr) pResult->vRollback();
        vRecordFailure(pProgress, FAIL_RULE_ELEMENT, pToken);
        bMatched = false;
        break;
      }
      if (pResult != nullptr) pResult->vCommit();
      cur = Q;
    }
    if (pProgress != nullptr) ++pProgress->nPathCount;
  }

  if (!bMatched) {
    const cxToken* const pReached = bAtEnd ? pEndMarker : (pToken != nullptr ? pToken : pPos);
    analyzer.vProfileReached(this, pReached, list);
    if (pResult != nullptr) pResult->vRollback();
    return false;
  }
  if (pResult != nullptr) {
    if (bBranch) {
      pResult->vEndRule();
    } else if (analyzer.bNotesUses()) {
      // Coverage must see the alternatives that leave no branch behind.
      pResult->vUsed(nCustId, this);
    }
    pResult->vCommit();
  }
  *ppEnd = cur;
  return true;
}
