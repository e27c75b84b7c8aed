// Pictures of every account screen in both languages, for looking at (not a test):
// npm run screenshots:accounts -- writes them to test-results/screens/.
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page, Route } from 'playwright-core';
import { it } from 'vitest';
import { openPage, useBrowser } from '../browser';
import { authStrings } from '../../src/accounts/strings';
import { parentToken } from './cloud-api';

useBrowser();

const folder = join(import.meta.dirname, '../../test-results/screens');

async function shoot(page: Page, name: string) {
  await mkdir(folder, { recursive: true });
  await page.screenshot({ path: join(folder, `accounts-${name}.png`) });
}

for (const lang of ['en', 'zh'] as const) {
  it(`account screens in ${lang}`, async () => {
    const t = authStrings[lang];
    const email = `screens-${lang}@example.org`;
    await parentToken(email);
    const { page } = await openPage({ lang });
    await page.locator('.auth-tabs').waitFor();
    await shoot(page, `${lang}-1-kid`);
    await page.getByLabel(t.familyCode).fill('abc234');
    await page.getByLabel(t.yourName).fill('Halden');
    await page.getByLabel(t.pin).fill('000000');
    await page.getByRole('button', { name: t.letsGo }).click();
    await page.locator('.auth-err').waitFor();
    await shoot(page, `${lang}-2-kid-failed`);

    await page.getByRole('tab', { name: t.parentTab }).click();
    await shoot(page, `${lang}-3-parent`);
    await page.getByRole('button', { name: t.toCreate }).click();
    await page.getByLabel(t.email).fill(`new-${email}`);
    await page.getByLabel(t.password).fill('parent-pass');
    await page.getByRole('button', { name: t.createAccount }).click();
    await page.locator('.auth-err').waitFor();
    await shoot(page, `${lang}-4-signed-up`);

    // The parent screen's splash stays while its family reading is held back.
    let held: Route | undefined;
    await page.route('**/rest/v1/families*', (route) => void (held = route));
    await page.getByRole('button', { name: t.toSignIn }).click();
    await page.getByLabel(t.email).fill(email);
    await page.getByRole('button', { name: t.signIn, exact: true }).click();
    await page.locator('.auth-splash').waitFor();
    await shoot(page, `${lang}-5-splash`);
    await held?.continue();
    await page.unroute('**/rest/v1/families*');

    await page.getByRole('button', { name: t.createFamily }).waitFor();
    await shoot(page, `${lang}-6-create-family`);
    await page.getByRole('button', { name: t.createFamily }).click();
    await page.locator('.fam-code strong').waitFor();
    await shoot(page, `${lang}-7-family-empty`);
    for (const [name, pin] of [['Halden', '123456'], ['Mia', '654321']]) {
      await page.getByLabel(t.name, { exact: true }).fill(name);
      await page.getByLabel(t.pinRule).fill(pin);
      await page.getByRole('button', { name: t.addKid }).click();
      await page.locator('.kid-name', { hasText: name }).waitFor();
    }
    await page.getByLabel(t.name, { exact: true }).fill('Mia');
    await page.getByLabel(t.pinRule).fill('1234567890');
    await page.getByRole('button', { name: t.addKid }).click();
    await page.locator('.auth-err').waitFor();
    await shoot(page, `${lang}-8-family-kids`);
  });
}
