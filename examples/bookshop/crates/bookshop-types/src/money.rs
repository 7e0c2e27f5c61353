//! Prices and totals.

use std::fmt;

use rust_decimal::Decimal;
use serde::{Deserialize, Serialize};
use vantrel::Api;

/// An amount of money in one currency.
///
/// The amount travels as a decimal string (`"12.50"`), never as a float, so
/// that no client rounds a price.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Serialize, Deserialize, Api)]
#[serde(rename_all = "camelCase")]
pub struct Money {
    pub amount: Decimal,
    pub currency: Currency,
}

impl Money {
    pub fn new(amount: Decimal, currency: Currency) -> Self {
        Self { amount, currency }
    }

    /// The price of `quantity` items at this unit price; nothing when it
    /// does not fit a `Decimal`.
    pub fn times(self, quantity: u32) -> Option<Self> {
        let amount = self.amount.checked_mul(Decimal::from(quantity))?;
        Some(Self::new(amount, self.currency))
    }

    /// The sum of two amounts in the same currency; nothing when the
    /// currencies differ or the sum does not fit a `Decimal`.
    pub fn plus(self, other: Self) -> Option<Self> {
        if self.currency != other.currency {
            return None;
        }
        Some(Self::new(self.amount.checked_add(other.amount)?, self.currency))
    }
}

impl fmt::Display for Money {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{} {:?}", self.amount.round_dp(2), self.currency)
    }
}

/// The currencies the shop sells in, as ISO 4217 codes.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash, Serialize, Deserialize, Api)]
#[serde(tag = "_tag", rename_all = "SCREAMING_SNAKE_CASE")]
pub enum Currency {
    Eur,
    Gbp,
    Usd,
}
