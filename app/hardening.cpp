// The system's own guards that the uninstaller opts into at start-up.
#include "app/hardening.h"

#include "base/windows_version.h"

namespace {

typedef BOOL(WINAPI* SetMitigationPolicyProc)(PROCESS_MITIGATION_POLICY policy, PVOID buffer,
                                              SIZE_T length);

// kernel32's SetProcessMitigationPolicy, or NULL where the system lacks it.
SetMitigationPolicyProc FindSetMitigationPolicy() {
    return FindSystemFunctionAs<SetMitigationPolicyProc>("kernel32.dll",
                                                         "SetProcessMitigationPolicy");
}

}  // namespace

BOOL EnforceRedirectionTrust() {
    SetMitigationPolicyProc setPolicy = FindSetMitigationPolicy();
    if (setPolicy == NULL) {
        return FALSE;
    }
    PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY policy;
    policy.Flags = 0;
    policy.EnforceRedirectionTrust = 1;
    return setPolicy(ProcessRedirectionTrustPolicy, &policy, sizeof(policy));
}
