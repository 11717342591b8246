#pragma once
// Why a song could not be played, in words a user acts on. The song label keeps its fixed text
// ("Error Reading ... or Device is busy."); this goes in its tooltip.
#include <string>

enum TFailureKind { fkFileMissing, fkFormatNotSupported, fkDeviceBusy, fkNoSoundCard, fkOther };

// Name is the item that failed (empty when none was loaded); Detail what the component said;
// WhileLoading: the failure came from opening the file, not from the output.
TFailureKind ClassifyFailure(const std::string& Name, const std::string& Detail, bool WhileLoading);
// The kind's sentence, then the component's own words.
std::string DescribeFailure(const std::string& Name, const std::string& Detail, bool WhileLoading);
