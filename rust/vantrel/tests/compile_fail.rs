//! Each misuse of the macros fails to compile with vantrel's own message, at
//! the tokens `vantrel check` points at for the same mistake. The expected
//! compiler output sits beside each case in compile_fail/*.stderr.

#[test]
fn misuse_fails_with_the_message_at_the_offending_tokens() {
    trybuild::TestCases::new().compile_fail("tests/compile_fail/*.rs");
}
