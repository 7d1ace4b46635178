// One description per editable design parameter: its dialog label, command-line option, edit kind,
// the conversion between what the user sees and what the document keeps, and the range checked on
// reading. The dialogs, the command line, its --help and its checks all read this table, so the
// front ends cannot disagree. The texts of the failure messages are the dialogs' own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/DesignParams.h"

namespace mirovel {

enum class EditKind {
    Integer,   // signed whole number
    Unsigned,  // non-negative whole number
    Number,    // decimal number
};

enum class ParamDialog { Settings, ProbeScore };

struct ParamField {
    const char* szKey;      // stable identifier (the member it edits)
    const char* szLabel;    // the dialog label, with its mnemonic mark
    const char* szOption;   // command-line option, without the leading dashes
    ParamDialog dialog;
    EditKind kind;
    bool bRanged;           // a range is checked on reading
    double dMin, dMax;
    bool bRangeAsNumber;    // an integer edit whose range is checked (and reported) as a number
    double (*pShow)(const DesignParams&);       // the value as the dialog shows it
    void (*pStore)(DesignParams&, double);      // stores a shown value
    const char* szHelp;     // one line for --help
};

// Every edit field of the two dialogs that maps to a parameter, the Settings fields in the order
// the Settings dialog reads them back, then the Probe Score fields.
const std::vector<ParamField>& ParamFields();
const ParamField* FindParamField(const std::string& strKey);

// The shown value as text: whole numbers for integer edits, up to 15 significant digits otherwise.
std::string FormatShown(const ParamField& field, double dValue);
std::string FormatShown(const ParamField& field, const DesignParams& params);

// Parses the text of an edit and checks its range. On failure returns false and sets strError to
// the dialog's message ("Please enter an integer.", "Please enter an integer between 8 and 128." ...).
bool ParseShown(const ParamField& field, const std::string& strText, double& dValue, std::string& strError);

// The message for a value outside [dMin, dMax] of an edit of this kind.
std::string RangeMessage(const ParamField& field);

// "Invalid settings. Please change values or press Cancel" when the GC bounds or the sequence
// range are reversed (compared as unsigned numbers, also while all sequences are chosen); empty otherwise.
std::string CheckSettingsOrder(const DesignParams& params);

// A value within its field's range that does not fit what else is chosen: the gene range of
// "Design Probes for Sequences" (from 1, first not after last, at most nGenes when the gene count
// is known, nGenes >= 0) and the bounds of "Absolute" melting temperatures (lower not above upper).
// Ranges that are not chosen are not checked (their fields keep whatever they hold).
struct ChosenValueFault {
    const ParamField* pField;  // the field to fix (the first of the pair, or the one out of range)
    std::string strMessage;    // the dialog's message
};
std::optional<ChosenValueFault> CheckChosenValues(const DesignParams& params, int nGenes = -1);

// The read-only Fair column of the Probe Score dialog, from Settings values.
struct ScoreFairValues {
    int iContMatch = 0;     // the shown maximum contiguous match (iContMatchLimit - 1)
    int iSimilarity = 0;    // the shown maximum similarity (%)
    double dFreeEnergy = 0; // the minimum free energy
    int iDistance = 0;      // L - (S x L) / 100
};
ScoreFairValues FairValues(const DesignParams& params);

// "Invalid settings. Please change values or press Cancel." when the Probe Score levels,
// thresholds or weights are out of order; empty otherwise.
std::string CheckScoreOrder(const DesignParams& params, const ScoreFairValues& fair);

// The three picking criteria and the six orders of them, rows from top to bottom.
enum SortCriterion { kSortSimilarity = 0, kSortFreeEnergy = 1, kSortContMatch = 2 };
extern const char* const kSortCriterionNames[3];  // "Similarity", "Free Energy", "Contiguous Match"
extern const int kSortPermutations[6][3];
// The iSortOrder of a permutation, or -1 when it is none of the six.
int SortOrderOf(const int permutation[3]);

}  // namespace mirovel
