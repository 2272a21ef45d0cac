/*
 * Lets a test choose the family constants and trace the calls made on RF control. InitializeFamily
 * copies the public members into a new definitions object, so a test sets them before that call;
 * later changes do not reach the object already made. Set-up, power-down and destruction go to the
 * journal, trigger settings to triggerCalls.
 */
#include "api/tests/support/FakeSeriesRFControl.h"

#include <string>

#include "api/tests/support/BexelTestRegisterMap.h"
#include "devices/common/cDefinitions.h"
#include "devices/orlin/cControlRegistersOrlin.h"
#include "devices/orlin/cDefinitionsOrlin.h"

namespace VYX_API::test {

FakeSeriesRFControl::FakeSeriesRFControl(DataManagerBase* manager, cUSBControlBase* controller, FakeJournal* journal)
    : RFControl(manager, controller), m_journal(journal) {}

FakeSeriesRFControl::~FakeSeriesRFControl() {
  // The journal is borrowed and still written to here, so it must outlive this object.
  if (m_journal) m_journal->Add("delete rfcontrol");
}

void FakeSeriesRFControl::InitializeFamily(unsigned family) {
  if (m_journal) m_journal->Add("rfcontrol InitializeFamily(" + std::to_string(family) + ")");
  // Runs before the family check, so a family above 1 releases the old objects and gets no new
  // ones.
  ReleaseFamilyObjects();
  if (family > 1) return;
  if (family == 0 && orlinFamilyObjects) {
    m_definitions = new VYXOrlin_API::cDefinitionsOrlin();
    m_controlRegisters = new VYXOrlin_API::cControlRegistersOrlin();
    return;
  }
  auto* definitions = new cDefinitions();
  definitions->overTemperatureThreshold = overTemperatureC;
  definitions->minFPGAVersion = minFPGAVersion;
  definitions->minFX3Version = minFX3Version;
  definitions->lockQueryMode = family == 1 ? 1 : 0;
  definitions->maxIFPowerTriggerLevel = maxIFPowerTriggerLevel;
  m_definitions = definitions;
  m_controlRegisters = new BexelTestRegisterMap();
}

void FakeSeriesRFControl::InitializeComponents() {
  if (m_journal) m_journal->Add("rfcontrol InitializeComponents");
}

void FakeSeriesRFControl::RecordTrigger(const char* name, unsigned value) {
  // The parentheses keep the conditional from taking the whole concatenation as its condition.
  triggerCalls.push_back(std::string(name) + "(" + std::to_string(value) + ")" +
                         (m_transactionOpen ? " in transaction" : ""));
}

void FakeSeriesRFControl::PowerDownRFPaths() {
  if (m_journal) m_journal->Add("rfcontrol PowerDownRFPaths");
}

}  // namespace VYX_API::test
