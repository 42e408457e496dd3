// The archive commands of the main window: add, rebuild, extract, replace, delete,
// rename and find. CommandSelect dispatches the first six by menu tag.
#include "coffrane/ui/main_window.h"

void TfmMain::AddFiles() {}
void TfmMain::DoAddFile(const std::string&) {}
void TfmMain::RebuildArchive() {}
void TfmMain::DoRebuildArchive() {}
void TfmMain::ExtractFiles() {}
void TfmMain::DoExtractFile(std::int32_t, const std::string&) {}
void TfmMain::ReplaceFile() {}
void TfmMain::DoReplaceFile(std::int32_t, const std::string&) {}
bool TfmMain::BrowseForFolder(std::string&, const std::string&, const std::string&) { return false; }
void TfmMain::DeleteFiles() {}
bool TfmMain::DoDeleteFile(std::int32_t) { return false; }
void TfmMain::RenameFile() {}
void TfmMain::DoRenameFile(std::int32_t, const std::string&) {}
void TfmMain::Find(QObject*) {}
void TfmMain::DoFind(bool, const std::string&) {}
void TfmMain::DlgFind(QObject*) {}
void TfmMain::DlgFindShow() {}
void TfmMain::DlgFindClose() {}
