import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { eventually, openPage, useBrowser } from '../browser';
import { familyNames, parentToken, seedFamily, signIn } from './cloud-api';

useBrowser();

const KID_FAILED = "Hmm, that didn't work. Check the code, name and PIN.";

async function signInScreen(stored: Record<string, string> = {}): Promise<Page> {
  const { page } = await openPage(stored);
  await page.locator('.auth-tabs').waitFor();
  return page;
}

/** One kid sign-in attempt, until the service has answered it. */
async function kidSignIn(page: Page, code: string, name: string, pin: string): Promise<void> {
  await page.getByLabel('Family code').fill(code);
  await page.getByLabel('Your name').fill(name);
  await page.getByLabel('PIN').fill(pin);
  await Promise.all([
    page.waitForResponse(
      (response) => response.url().endsWith('/functions/v1/child-login') && response.request().method() === 'POST',
    ),
    page.getByRole('button', { name: "Let's go ▶" }).click(),
  ]);
}

/** A kid's failed attempt: the fixed message shows and the button is ready again. */
async function expectRefused(page: Page): Promise<void> {
  await page.getByRole('button', { name: "Let's go ▶" }).waitFor();
  await eventually(() => page.locator('.auth-err').innerText()).toBe(KID_FAILED);
}

async function parentSignIn(page: Page, email: string, password: string): Promise<void> {
  await page.getByRole('tab', { name: 'Parent' }).click();
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
}

describe('family accounts', () => {
  it('takes a parent from sign-up to a kid with a PIN, and that kid into the workspace', async () => {
    const page = await signInScreen();
    expect(await page.locator('.auth-tabs .on').innerText()).toBe("I'm a kid");
    expect(await page.locator('.app').count()).toBe(0);

    await page.getByRole('tab', { name: 'Parent' }).click();
    await page.getByRole('button', { name: 'New here? Create an account' }).click();
    await page.getByLabel('Email').fill(' ana@example.org ');
    await page.getByLabel('Password').fill('parent-pass');
    await page.getByRole('button', { name: 'Create account' }).click();
    await eventually(() => page.locator('.auth-err').innerText()).toBe(
      'Account created. If email confirmation is on, check your inbox, then sign in.',
    );

    await page.getByRole('button', { name: 'Have an account? Sign in' }).click();
    await eventually(() => page.locator('.auth-err').count()).toBe(0);
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await eventually(() => page.locator('.auth-head').innerText()).toContain('Parent setup\nana@example.org');

    await page.getByRole('button', { name: 'Create family' }).click();
    const code = await page.locator('.fam-code strong').innerText();
    expect(code).toMatch(/^[A-HJKMNP-Z2-9]{6}$/);
    await eventually(() => page.locator('.auth-note').innerText()).toBe('No kids yet — add one below.');
    expect(await familyNames(await signIn('ana@example.org'))).toEqual(['My family']);

    const add = page.getByRole('button', { name: 'Add kid' });
    const pin = page.getByLabel('PIN (6–8 digits)');
    await page.getByLabel('Name', { exact: true }).fill('Halden');
    await pin.fill('123456');
    await eventually(() => add.isEnabled()).toBe(true);
    await pin.fill('12345');
    await eventually(() => add.isDisabled()).toBe(true);
    await pin.fill('123456');
    await eventually(() => add.isEnabled()).toBe(true);
    await add.click();
    await eventually(() => page.locator('.kid-row').allInnerTexts()).toEqual(['🧒\nHalden']);
    await eventually(() => page.getByLabel('Name', { exact: true }).inputValue()).toBe('');

    await page.getByRole('button', { name: 'Sign out' }).click();
    await page.locator('.auth-tabs').waitFor();
    await kidSignIn(page, code.toLowerCase(), 'Halden', '123456');
    await page.locator('.app').waitFor();
  });

  it('shows the service message when a PIN is refused, and adds nothing', async () => {
    await parentToken('pia@example.org');
    const page = await signInScreen();
    await parentSignIn(page, 'pia@example.org', 'parent-pass');
    await page.getByLabel('Family name').fill('The Pias');
    await page.getByRole('button', { name: 'Create family' }).click();
    await page.getByLabel('Name', { exact: true }).fill('Kim');
    await page.getByLabel('PIN (6–8 digits)').fill('12345a');
    await page.getByRole('button', { name: 'Add kid' }).click();
    await eventually(() => page.locator('.auth-err').innerText()).toBe('The PIN must be 6 to 8 digits.');
    expect(await page.getByLabel('Name', { exact: true }).inputValue()).toBe('Kim');
    await page.getByLabel('PIN (6–8 digits)').fill('123456');
    await page.getByRole('button', { name: 'Add kid' }).click();
    await eventually(() => page.locator('.kid-name').allInnerTexts()).toEqual(['Kim']);
    expect(await familyNames(await signIn('pia@example.org'))).toEqual(['The Pias']);
  });

  it('refuses wrong PINs with one message and locks out only the kid who got it wrong 11 times', async () => {
    await seedFamily('lock@example.org', 'MXK234', { Ada: '123456', Max: '654321' });
    const page = await signInScreen();
    for (let attempt = 0; attempt < 11; attempt++) {
      await kidSignIn(page, 'MXK234', 'Ada', '000000');
      await expectRefused(page);
    }
    await kidSignIn(page, 'MXK234', 'Ada', '123456');
    await expectRefused(page);
    await kidSignIn(page, 'MXK234', 'Max', '654321');
    await page.locator('.app').waitFor();
  });

  it('shows a second parent only their own (empty) family screen', async () => {
    await seedFamily('first@example.org', 'FST234', { Ada: '123456' });
    await parentToken('second@example.org');
    const page = await signInScreen();
    await parentSignIn(page, 'second@example.org', 'parent-pass');
    await page.getByRole('button', { name: 'Create family' }).waitFor();
    expect(await page.locator('.fam-code').count()).toBe(0);
    expect(await familyNames(await signIn('second@example.org'))).toEqual([]);
  });

  it('speaks the language stored at page load, also in the default family name', async () => {
    await parentToken('zh@example.org');
    const page = await signInScreen({ lang: 'zh' });
    expect(await page.locator('.auth-tabs').innerText()).toBe('我是小朋友\n家长');
    await page.getByRole('tab', { name: '家长' }).click();
    await page.getByLabel('邮箱').fill('zh@example.org');
    await page.getByLabel('密码').fill('wrong-pass');
    await page.getByRole('button', { name: '登录', exact: true }).click();
    await eventually(() => page.locator('.auth-err').innerText()).toBe('Invalid login credentials');
    await page.getByLabel('密码').fill('parent-pass');
    await page.getByRole('button', { name: '登录', exact: true }).click();
    await page.getByRole('button', { name: '创建家庭' }).click();
    await page.locator('.fam-code strong').waitFor();
    expect(await familyNames(await signIn('zh@example.org'))).toEqual(['我的家庭']);
  });
});
