// The fixed token of the test server; every test page carries its cookie, as a
// page opened from the printed address does after its first request.
export const testToken = "e2e0".repeat(16);
