/**
 * Checks that fail because vantrel's generated client does not match serde,
 * with the reason. The suite reports them apart and fails if one of them
 * starts passing, so this list shrinks as vantrel is fixed.
 */
export interface KnownFailure {
  readonly check: string
  readonly reason: string
}

const nonFinite =
  "f64 maps to Schema.Number, but serde_json writes NaN and infinities as null, which the schema refuses, " +
  "and refuses the null that JSON.stringify makes of them"

export const knownFailures: ReadonlyArray<KnownFailure> = [
  { check: "decode Measure#5", reason: `${nonFinite} (NaN)` },
  { check: "decode Measure#6", reason: `${nonFinite} (negative infinity)` },
  { check: "encode Measure: NaN", reason: nonFinite },
  {
    check: "encode Primitives: f32 value with more digits than f32 holds",
    reason: "f32 maps to Schema.Number (a 64-bit float); serde rounds 16777217 to the nearest f32, 16777216",
  },
]
